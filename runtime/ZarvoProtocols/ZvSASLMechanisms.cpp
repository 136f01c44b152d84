/*
 * Defines the SASL mechanism classes, whose differences are their parent and the service name they
 * answer with. The shared user-and-password base is written out by hand, and the rest come from
 * the ZV_SASL_MECHANISMS table. Each class has its own unit namespace and its own counted
 * registration pair, so initializing one unit does not register the classes of the others.
 */
#include "runtime/ZarvoProtocols/ZvSASLMechanisms.h"

namespace ZvSASLUserPass {
// Passing no properties leaves the record's own property list empty.
ZV_COMPONENT_IMPL(TZvSASLUserPass, ZvSASL::TZvSASL)
namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvSASLUserPass::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvSASLUserPass

// Parent::StaticClass() is evaluated while the record is being built, so the parent's record
// exists first, whichever unit is initialized first. ServiceName reads no instance data.
#define ZV_DEFINE_SASL_MECHANISM(Unit, Name, Parent, service)                                     \
  namespace Unit {                                                                                \
  System::TClass Name::StaticClass() {                                                            \
    static const System::TClassInfo info(#Name, Parent::StaticClass(), System::CreatorOf<Name>(), \
                                         {});                                                     \
    return &info;                                                                                 \
  }                                                                                               \
  Name::Name(Classes::TComponent* owner) : Parent(owner) {}                                       \
  Name::~Name() = default;                                                                        \
  System::String Name::ServiceName() const { return service; }                                    \
  namespace {                                                                                     \
  ZvBaseComponent::TUnitClasses gClasses{&Name::StaticClass};                                     \
  }                                                                                               \
  void initialization() { gClasses.Initialize(); }                                                \
  void Finalization() { gClasses.Finalize(); }                                                    \
  }

// The ZvSASLPlain row, for example, gives a TZvSASLPlain whose ServiceName is "PLAIN".
ZV_SASL_MECHANISMS(ZV_DEFINE_SASL_MECHANISM)
