/*
 * Builds the SASL-capable clients from the ZV_SASL_CLIENTS table, so a new client needs a row
 * there and no code here. Each row yields a class record, a constructor that makes the mechanism
 * collection and sets the port, and a counted registration pair. The class record is built on the
 * first StaticClass call, which the first initialization makes if nothing has before.
 */
#include "runtime/ZarvoProtocols/ZvSASLClients.h"

// The collection receives `this` while the client is still being built, which works because its
// constructor just stores the pointer. SetPort runs after Parent's constructor, so the row's port
// replaces one set there. Each gClasses sits in its own unit's namespace, which keeps the equal
// names apart in this one source.
#define ZV_DEFINE_SASL_CLIENT(Unit, Name, Parent, port)                                                    \
  namespace Unit {                                                                                         \
  System::TClass Name::StaticClass() {                                                                     \
    static const System::TClassInfo info(                                                                  \
        #Name, Parent::StaticClass(), System::CreatorOf<Name>(),                                           \
        {System::Property<Name>("SASLMechanisms", System::ClassTypeInfo<ZvSASLCollection::TZvSASLEntries>, \
                                &Name::SASLMechanisms, nullptr)});                                         \
    return &info;                                                                                          \
  }                                                                                                        \
  Name::Name(Classes::TComponent* owner)                                                                   \
      : Parent(owner), FSASLMechanisms(std::make_unique<ZvSASLCollection::TZvSASLEntries>(this)) {         \
    SetPort(port);                                                                                         \
  }                                                                                                        \
  Name::~Name() = default;                                                                                 \
  namespace {                                                                                              \
  ZvBaseComponent::TUnitClasses gClasses{&Name::StaticClass};                                              \
  }                                                                                                        \
  void initialization() { gClasses.Initialize(); }                                                         \
  void Finalization() { gClasses.Finalize(); }                                                             \
  }

// The ZvPOP3 row, for example, defines ZvPOP3::TZvPOP3 with port 110 and a record named "TZvPOP3".
ZV_SASL_CLIENTS(ZV_DEFINE_SASL_CLIENT)
