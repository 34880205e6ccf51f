#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace qm::app::testing {

// A sample body of the rich-text tests, as its file holds it.
inline std::string Sample(const std::string& name) {
    std::ifstream in(std::string(QM_RTF_SAMPLES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing sample " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace qm::app::testing
