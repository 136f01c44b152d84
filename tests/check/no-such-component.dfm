object F: TForm
  object ZvSMTP1: TZvSMTP
    SASLMechanisms = <
      item
        SASL = Nobody
      end>
  end
end
