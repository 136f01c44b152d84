{ The platform's own converter, as a peer for the form-file document's tests:
    formconv t2b IN OUT   ObjectTextToBinary
    formconv b2t IN OUT   ObjectBinaryToText
  Status 0 on success; 1 with the exception's message on standard error when
  Free Pascal's Classes unit cannot convert IN; 2 on wrong arguments. Quoted
  text in a wide string is taken as UTF-8 (cwstring, with the test run's
  UTF-8 locale). }
program formconv;

{$mode objfpc}{$H+}

uses
  cwstring, Classes, SysUtils;

var
  Input, Output: TMemoryStream;
begin
  if (ParamCount <> 3) or ((ParamStr(1) <> 't2b') and (ParamStr(1) <> 'b2t')) then
  begin
    WriteLn(StdErr, 'usage: formconv t2b|b2t IN OUT');
    Halt(2);
  end;
  Input := TMemoryStream.Create;
  Output := TMemoryStream.Create;
  try
    try
      Input.LoadFromFile(ParamStr(2));
      Input.Position := 0;
      if ParamStr(1) = 't2b' then
        ObjectTextToBinary(Input, Output)
      else
        ObjectBinaryToText(Input, Output);
      Output.SaveToFile(ParamStr(3));
    except
      on E: Exception do
      begin
        WriteLn(StdErr, E.ClassName, ': ', E.Message);
        Halt(1);
      end;
    end;
  finally
    Input.Free;
    Output.Free;
  end;
end.
