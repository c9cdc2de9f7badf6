// Layouts compiled when they are written, and the message of a malformed layout.
#include "common/report/layout.h"

#include <string>

namespace nlbar {

void malformed_report_layout(std::string_view text, const char* what, std::size_t column) {
  throw std::invalid_argument("report layout '" + std::string(text) + "': " + what + " at column " +
                              std::to_string(column));
}

ParsedLayout::ParsedLayout(std::string_view text)
    : padded_(std::string(text) + std::string(kCopyWidth, ' ')), plan_(plan_layout(text)) {
  view_ = {std::string_view(padded_.data(), text.size()),
           padded_.data(),
           plan_.items.data(),
           plan_.items.size(),
           plan_.restart,
           plan_.values_after_restart,
           plan_.pass_bytes};
}

}  // namespace nlbar
