// Inside the runtime: replacing a file by a whole new one, and clearing what an interrupted
// replacement left beside it.
#pragma once

#include <functional>
#include <string>

class QIODevice;

namespace rt::detail {

// Writes a new file beside the name and renames it over the name: whatever stands there (a
// file, a link, a FIFO) is replaced and never written through, and a failure leaves it as it
// was. False when the new file could not be written whole or put in place.
bool ReplaceFile(const std::string& path, const std::function<bool(QIODevice&)>& write);

// The name a replacement of `path` writes under until it is whole: ".<name>.saving-" and six
// letters or digits, in the same folder. True when `name` (a file name, no folder) is one.
bool IsUnfinishedName(const std::string& path, const std::string& name);

}  // namespace rt::detail
