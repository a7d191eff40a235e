#include "terminal/core/PortDescription.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace velmora::lorvex {

namespace fs = std::filesystem;

std::string PortDescription(const std::string& devicePath, const std::string& byIdDir)
{
    if (devicePath.empty() || byIdDir.empty())
        return devicePath;
    std::error_code ec;
    const fs::path device(devicePath);
    const fs::path folder = fs::weakly_canonical(byIdDir, ec);
    if (!ec && device.parent_path().lexically_normal() == folder.lexically_normal())
        return devicePath;
    const fs::path target = fs::canonical(device, ec);
    if (ec)
        return devicePath;
    // Several names may lead to one node (an adapter with an interface
    // number and without): the first in name order, so the choice is stable.
    std::vector<std::string> names;
    for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkEc;
        if (fs::canonical(it->path(), linkEc) == target && !linkEc)
            names.push_back(it->path().string());
    }
    if (names.empty())
        return devicePath;
    std::sort(names.begin(), names.end());
    return names.front();
}

} // namespace velmora::lorvex
