inherited StaticFrameForm: TStaticFrameForm
  Caption = 'StaticFrameForm'
  TextHeight = 15
  inline StaticFrame: TMainFrame
    Left = 0
    Top = 0
    Width = 624
    Height = 29
    Align = alTop
    AutoSize = True
    TabOrder = 1
    ExplicitTop = 29
    ExplicitWidth = 624
    ExplicitHeight = 29
    inherited ToolBar1: TToolBar
      Width = 624
      ExplicitWidth = 624
    end
  end
end
