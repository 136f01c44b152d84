// What the form-file document's fuzzers check on every document they read:
// writing it unchanged gives the very bytes read, and so does taking its
// root's first child out and putting it back; every value decodes; edits
// (a long string added to the root, its first child renamed and its first
// property set) write a document that reads back with them; and converting
// it to the other form and back settles (the text after one round trip is
// the text after two). Any failure is a crash.
#pragma once

#include <string>

#include "ide/FormDocument.h"

namespace FormDocumentFuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

inline void DecodeAll(const Ide::TFormNode& n) {
  for (std::size_t i = 0; i < n.PropertyCount(); ++i) (void)n.Property(i).Value();
  for (std::size_t i = 0; i < n.ChildCount(); ++i) DecodeAll(n.Child(i));
}

inline void CheckEdits(const std::string& source) {
  Ide::TFormDocument doc = Ide::TFormDocument::Read(source);
  const Ide::TFormValue probe = Ide::TFormValue::String(std::string(70, 'p') + "'\xD0\x96");
  doc.Root().SetProperty("ZvFuzzProbe", probe);
  std::string childProperty;
  if (doc.Root().ChildCount() > 0) {
    Ide::TFormNode& child = doc.Root().Child(0);
    child.SetName("ZvFuzzChild");
    childProperty = child.PropertyCount() > 0 ? std::string(child.Property(0).Name()) : "ZvFuzzTag";
    child.SetProperty(childProperty, Ide::TFormValue::Integer(-7));
  }
  Ide::TFormDocument back = Ide::TFormDocument::Read(doc.Write());
  const Ide::TFormProperty* p = back.Root().FindProperty("ZvFuzzProbe");
  Check(p && p->Value().Utf8() == probe.Utf8());
  Check(back.Root().ChildCount() == doc.Root().ChildCount());
  if (!childProperty.empty()) {
    const Ide::TFormNode& child = back.Root().Child(0);
    Check(child.Name() == "ZvFuzzChild");
    const Ide::TFormProperty* q = child.FindProperty(childProperty);
    Check(q && q->Value() == Ide::TFormValue::Integer(-7));
  }
}

inline void CheckDocument(const std::string& source) {
  Ide::TFormDocument doc = Ide::TFormDocument::Read(source);
  Check(doc.Write() == source);
  DecodeAll(doc.Root());
  if (doc.Root().ChildCount() > 0) {
    std::unique_ptr<Ide::TFormNode> child = doc.Root().RemoveChild(0);
    doc.Root().InsertChild(0, std::move(child));
    Check(doc.Write() == source);
  }
  CheckEdits(source);
  // To the other form: what it cannot hold is an error, and fine.
  Ide::TFormFormat other = doc.Format() == Ide::TFormFormat::Text ? Ide::TFormFormat::Binary : Ide::TFormFormat::Text;
  std::string converted;
  try {
    converted = doc.Write(other);
  } catch (const Ide::EFormFileError&) {
    return;
  }
  // What was converted reads, and from there both forms hold the same tree.
  Ide::TFormDocument back = Ide::TFormDocument::Read(converted);
  std::string text = other == Ide::TFormFormat::Text ? converted : back.Write(Ide::TFormFormat::Text);
  Ide::TFormDocument fromText = Ide::TFormDocument::Read(text);
  std::string binary = fromText.Write(Ide::TFormFormat::Binary);
  Check(Ide::TFormDocument::Read(binary).Write(Ide::TFormFormat::Text) == text);
}

}  // namespace FormDocumentFuzz
