// The soft host's own interface for tests and headless use: what it shows
// instead of a screen.
#pragma once

#include <string>
#include <vector>

namespace host::soft {

struct RecordedMessage {
  std::string caption;
  std::string text;
  unsigned type;
};

// Message boxes shown so far, oldest first.
const std::vector<RecordedMessage>& message_log();
void clear_message_log();

}  // namespace host::soft
