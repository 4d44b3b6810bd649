#pragma once

// What the bridge tests share: a fresh folder per test that also serves as
// the application's resources folder and the user's data folder, and small
// executable scripts standing in for php, pellix and the engine.

#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include "testing/TestData.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orra::testing {

class BridgeTest : public vantrel::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        resources = root / "resources";
        std::filesystem::create_directories(resources);
        OrraV4ResourcePaths::setOverridesForTesting({resources, std::vector<std::filesystem::path>{}});
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::unsetenv("VANTREL_V4_ROOT");
        ::unsetenv("VANTREL_PHP_BIN");
    }
    void TearDown() override {
        OrraV4ResourcePaths::setOverridesForTesting({});
        TemporaryFolderTest::TearDown();
    }

    // The pellix built with these tests, linked in as resources/apple/pellix.
    // Its place relative to the test binary is compiled in: the same in every
    // checkout, so the tests compile alike (and hit the compiler cache) in any.
    void useBuiltPellix() const {
        std::filesystem::create_directories(resources / "apple");
        std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe").parent_path() / ORRA_TEST_PELLIX,
                                        resources / "apple" / "pellix");
    }

    // An OpenSSL configuration, as another account could leave one, that
    // loads the planted library (testing/PlantedLibrary.cpp) as a provider
    // when OpenSSL starts: its constructor leaves "planted-library-ran" in the
    // working folder and ends the process with status 97.
    std::filesystem::path plantedOpenSSLConfiguration() const {
        const std::filesystem::path library =
            std::filesystem::canonical("/proc/self/exe").parent_path() / ORRA_TEST_PLANTED_LIBRARY;
        const std::filesystem::path configuration = root / "planted-openssl" / "openssl.cnf";
        write(configuration, "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                             "[provider_sect]\nplanted = planted_sect\n[planted_sect]\nmodule = " +
                                 std::filesystem::canonical(library).string() + "\nactivate = 1\n");
        return configuration;
    }

    // Writes an executable script.
    static std::filesystem::path script(const std::filesystem::path& file, const std::string& text) {
        write(file, text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    // A Python script run by the system's interpreter.
    static std::filesystem::path pythonScript(const std::filesystem::path& file, const std::string& body) {
        return script(file, "#!/usr/bin/python3\nimport json, os, sys, time\n" + body);
    }

    // A file of the size whose bytes read as zeros without using the disk.
    static std::filesystem::path sparse(const std::filesystem::path& file, std::uintmax_t size) {
        write(file, "");
        std::filesystem::resize_file(file, size);
        return file;
    }

    static std::filesystem::path webRoot() { return bridgeTestData() / "webroot"; }

    std::filesystem::path resources;
};

} // namespace orra::testing
