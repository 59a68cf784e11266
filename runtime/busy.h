// The busy pointer over the program's windows, for work that blocks them.
#pragma once

namespace rt {

// Shows the busy pointer while it lives; the pointer before it comes back however the scope
// is left, by a return or an error. Nests.
class BusyPointer {
 public:
  BusyPointer();
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  bool shown_ = false;
};

}  // namespace rt
