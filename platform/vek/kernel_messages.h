// The kernel's own messages, as each kind of store knows them. In the journal they are the
// entries the kernel itself logged (_TRANSPORT=kernel, a field that only the journal daemon
// sets), never those a process sent under a name it chose ("kernel" as its identifier).
#pragma once

#include "platform/vek/vek.h"
#include "platform/vek/vek_objects.h"

namespace vek {

inline constexpr KernelTerm kJournalKernelTerm{"_TRANSPORT", "kernel"};
// The native store has no field its writers cannot set: its kernel messages are those whose
// sender is "kernel", as whoever may write the store wrote them.
inline constexpr KernelTerm kNativeKernelTerm{"Sender", "kernel"};

// Makes `query` match only the kernel's own messages, in whatever store it searches, beside
// its other terms. 0 on success; -1 for an object that is no query.
int selectKernelMessages(vek_object* query);

}  // namespace vek
