// The shared library's dynamic symbol table is exactly the public interface.
#include <gtest/gtest.h>

#include "support/dynamic_symbols.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

using rezive::test::DefinedDynamicSymbols;

// The library's interface is kept in one place, the package's symbols file (one
// " name@Base version" line per export), which the package build checks with dpkg-gensymbols;
// here the built library is held to it.
std::set<std::string> ExportsOfSymbolsFile(const char* path) {
    std::set<std::string> names;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] != ' ') continue;  // the library's line and the "* Field:" lines
        const std::string entry(line + 1);
        const size_t at = entry.find('@');
        if (at != std::string::npos) names.insert(entry.substr(0, at));
    }
    std::fclose(file);
    return names;
}

TEST(SharedLibrary, ExportsExactlyThePublicInterface) {
    const auto expected = ExportsOfSymbolsFile(REZIVE_SYMBOLS_FILE);
    ASSERT_FALSE(expected.empty()) << "could not read " << REZIVE_SYMBOLS_FILE;
    const auto symbols = DefinedDynamicSymbols(REZIVE_SHARED_LIBRARY_PATH);
    ASSERT_FALSE(symbols.empty()) << "could not read " << REZIVE_SHARED_LIBRARY_PATH;
    size_t rezive = 0;
    for (const auto& name : expected) rezive += name.rfind("Rezive_", 0) == 0;
    EXPECT_EQ(rezive, 124u);  // the camera API; the Rz companion API beside it
    for (const auto& name : expected) EXPECT_TRUE(symbols.count(name)) << "missing: " << name;
    for (const auto& name : symbols) EXPECT_TRUE(expected.count(name)) << "extra: " << name;
}

}  // namespace
