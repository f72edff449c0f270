#pragma once
// Work on threads of the program's own (drawings, jobs) must not outlive the
// application object: what they tell goes through its events, and they use
// what its destructor takes down (a drawing left running by a control that
// was never let go crashed the program as it ended). Each kind of such work
// names here what stops it; that is called as the destructor of the
// application object of the moment begins, once per application object.
namespace kv::engine {

// Any thread; nothing when there is no application object (then the work's
// own statics stop it with the program).
void StopAsApplicationGoes(void (*stop)());

}  // namespace kv::engine
