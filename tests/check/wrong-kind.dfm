object F: TForm
  object A: TZvTCPServer
    DefaultPort = x
  end
end
