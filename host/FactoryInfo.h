#pragma once

#include <string>
#include <vector>

// What a host reads from a VST3 module's factory before creating anything: opened with dlopen and
// asked through the factory interfaces, the way a host scans a module.
struct FactoryClassEntry
{
    std::string category;
    std::string name;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

struct FactoryInfo
{
    std::string error; // empty when the module could be read
    bool hasGetPluginFactory = false;
    bool hasModuleEntry = false;
    bool hasModuleExit = false;
    std::string vendor;
    std::string url;
    std::string email;
    int flags = 0;
    std::vector<FactoryClassEntry> classes;
};

// The shared object inside a bundle: Tavrola.vst3/Contents/x86_64-linux/Tavrola.so.
std::string moduleBinaryPath(const std::string& bundlePath);

FactoryInfo readFactoryInfo(const std::string& bundlePath);
