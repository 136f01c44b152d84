object SettingsForm: TSettingsForm
  Left = 192
  Top = 107
  Caption = 'Mail settings'
  ClientHeight = 240
  Font.Style = [fsBold]
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object pnlButtons: TPanel
    Left = 0
    Top = 199
    Width = 320
    Height = 41
    Align = alBottom
    TabOrder = 0
    object btnOK: TButton
      Left = 152
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
  end
  object SMTP: TZvSMTP
    OnStatus = SMTPStatus
    Host = 'mail.example.org'
    Port = 'many'
    SASLMechanisms = <
      item
        SASL = Login
      end>
    Left = 24
    Top = 16
  end
  object Login: TZvSASLLogin
    Left = 88
    Top = 16
  end
  object ImageList1: TImageList
    Left = 152
    Top = 16
    Bitmap = {
      494C010101000400040010001000FFFFFFFFFF10FFFFFFFFFFFFFFFF424D3600
      0000000000003600000028000000400000001000000001002000000000000010}
  end
end
