// The kernel selection of a query, checked as the client's other operations are.
#include "platform/vek/kernel_messages.h"

namespace vek {

int selectKernelMessages(vek_object* query) {
  if (query == nullptr || query->kind != ObjectKind::kQuery) return -1;
  static_cast<Query*>(query)->selectKernel();
  return 0;
}

}  // namespace vek
