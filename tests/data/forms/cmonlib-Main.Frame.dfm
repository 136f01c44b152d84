object MainFrame: TMainFrame
  Left = 0
  Top = 0
  Width = 241
  Height = 78
  TabOrder = 0
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 241
    Height = 29
    Caption = 'ToolBar1'
    Images = dmDesignImages.MainImageList
    TabOrder = 0
    object ToolButton1: TToolButton
      Left = 0
      Top = 0
      Caption = 'ToolButton1'
      ImageIndex = 0
      ImageName = 'arrow_left_256'
    end
    object ToolButton2: TToolButton
      Left = 23
      Top = 0
      Caption = 'ToolButton2'
      ImageIndex = 1
      ImageName = 'arrow_right_256'
    end
    object ToolButton3: TToolButton
      Left = 46
      Top = 0
      Caption = 'ToolButton3'
      ImageIndex = 2
      ImageName = 'clipboard_copy_lined_256'
    end
    object ToolButton4: TToolButton
      Left = 69
      Top = 0
      Caption = 'ToolButton4'
      ImageIndex = 3
      ImageName = 'clipboard_cut_256'
    end
    object ToolButton5: TToolButton
      Left = 92
      Top = 0
      Caption = 'ToolButton5'
      ImageIndex = 4
      ImageName = 'clipboard_paste_lined_256'
    end
    object ToolButton6: TToolButton
      Left = 115
      Top = 0
      Caption = 'ToolButton6'
      ImageIndex = 5
      ImageName = 'delete_256'
    end
    object ToolButton7: TToolButton
      Left = 138
      Top = 0
      Caption = 'ToolButton7'
      ImageIndex = 6
      ImageName = 'folder_open_256'
    end
    object ToolButton8: TToolButton
      Left = 161
      Top = 0
      Caption = 'ToolButton8'
      ImageIndex = 7
      ImageName = 'home_256'
    end
    object ToolButton9: TToolButton
      Left = 184
      Top = 0
      Caption = 'ToolButton9'
      ImageIndex = 8
      ImageName = 'mail_a_256'
    end
    object ToolButton10: TToolButton
      Left = 207
      Top = 0
      Caption = 'ToolButton10'
      ImageIndex = 9
      ImageName = 'save_256'
    end
  end
end
