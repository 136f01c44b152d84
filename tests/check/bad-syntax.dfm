object F: TForm
  object B: TPanel
    Caption = #
  end
end
