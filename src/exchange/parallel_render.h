#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qm::exchange {

// Below this many items a second thread costs more than it saves.
inline constexpr std::size_t kItemsPerThread = 256;

// Appends render(item) for every item to `out`, in the items' order. Each
// item is rendered on its own, so the items are shared out in contiguous
// parts over the machine's cores; an exception thrown by any part is
// rethrown here once every thread has ended.
template <typename Item, typename Render>
void AppendRendered(std::string& out, std::span<const Item> items, Render render) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::clamp<std::size_t>(items.size() / kItemsPerThread, 1, cores);
    std::vector<std::string> rendered(parts);
    std::vector<std::exception_ptr> failures(parts);
    const auto render_part = [&](std::size_t part) {
        try {
            const std::size_t begin = items.size() * part / parts;
            const std::size_t end = items.size() * (part + 1) / parts;
            for (std::size_t i = begin; i < end; ++i) {
                rendered[part] += render(items[i]);
            }
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(render_part, part);
        }
        render_part(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    std::size_t size = out.size();
    for (const std::string& part : rendered) {
        size += part.size();
    }
    out.reserve(size);
    for (std::string& part : rendered) {
        out += part;
        std::string().swap(part);
    }
}

}  // namespace qm::exchange
