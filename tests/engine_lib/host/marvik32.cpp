/*
 * Records the calls made through Func3 and hands them back by index. The size registered for a
 * record's address decides how many bytes a call copies, so registration has to come before the
 * call. One mutex guards the list, the sizes and the hook.
 */
#include "marvik32.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Stored {
  Marvik32Call call;
  std::vector<uint8_t> bytes;
};

std::mutex mutex;
std::vector<Stored> calls;
std::map<const void*, size_t> sizes;
void (*after_call)(uint32_t, void*, void*) = nullptr;
void* after_call_user = nullptr;

}  // namespace

extern "C" {

int Func3(uint32_t code, uint32_t word16, uint32_t word8, void* record) {
  void (*action)(uint32_t, void*, void*) = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    Stored s{};
    s.call = Marvik32Call{code, word16, word8, record, nullptr, 0};
    auto it = sizes.find(record);
    if (it != sizes.end() && record) {
      const auto* p = static_cast<const uint8_t*>(record);
      s.bytes.assign(p, p + it->second);
    }
    calls.push_back(std::move(s));
    action = after_call;
    user = after_call_user;
  }
  // Runs after the lock is released, because the hook may call back into these functions and
  // std::mutex cannot be locked twice by one thread.
  if (action) action(code, record, user);
  return 0;
}

void Marvik32Reset() {
  std::lock_guard<std::mutex> lock(mutex);
  calls.clear();
}

void Marvik32Describe(const void* record, size_t size) {
  std::lock_guard<std::mutex> lock(mutex);
  sizes[record] = size;
}

size_t Marvik32Count() {
  std::lock_guard<std::mutex> lock(mutex);
  return calls.size();
}

bool Marvik32Get(size_t index, Marvik32Call* call) {
  std::lock_guard<std::mutex> lock(mutex);
  if (index >= calls.size() || !call) return false;
  *call = calls[index].call;
  // Points into the stored copy, so it is valid only until Marvik32Reset.
  call->bytes = calls[index].bytes.data();
  call->size = calls[index].bytes.size();
  return true;
}

void Marvik32OnCall(void (*action)(uint32_t, void*, void*), void* user) {
  std::lock_guard<std::mutex> lock(mutex);
  after_call = action;
  after_call_user = user;
}
}
