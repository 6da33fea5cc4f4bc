/*
 * Loads a VST3 bundle's Linux binary with dlopen and collects the factory's vendor fields and
 * every class's info into a FactoryInfo, creating no plug-in instance. The three exported entry
 * points are looked up, ModuleEntry runs, then the factory is queried and released. ModuleExit
 * runs and the library is closed. Each failure writes a message into error and returns whatever
 * was gathered up to that point.
 */
#include "FactoryInfo.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <filesystem>

namespace
{
using GetFactoryProc = Steinberg::IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// The SDK's fixed-size character arrays need not end in a null when full, so the scan stops at the
// capacity; a full 64-byte field gives 64 characters.
std::string text(const char* chars, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && chars[n] != 0)
        ++n;
    return std::string(chars, n);
}
} // namespace

// For example, "/a/Tavrola.vst3" becomes "/a/Tavrola.vst3/Contents/x86_64-linux/Tavrola.so",
// because stem drops the ".vst3".
std::string moduleBinaryPath(const std::string& bundlePath)
{
    const std::filesystem::path bundle(bundlePath);
    const auto stem = bundle.stem().string();
    return (bundle / "Contents" / "x86_64-linux" / (stem + ".so")).string();
}

FactoryInfo readFactoryInfo(const std::string& bundlePath)
{
    FactoryInfo info;
    const auto binary = moduleBinaryPath(bundlePath);

    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the module's symbols out of the process-wide namespace.
    void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        info.error = dlerror();
        return info;
    }

    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    auto moduleEntry = reinterpret_cast<ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ModuleExitProc>(dlsym(handle, "ModuleExit"));
    // The three flags are filled in even when the result is an error, so the caller can see which
    // entry point was absent.
    info.hasGetPluginFactory = getFactory != nullptr;
    info.hasModuleEntry = moduleEntry != nullptr;
    info.hasModuleExit = moduleExit != nullptr;

    if (getFactory == nullptr || moduleEntry == nullptr || moduleExit == nullptr)
    {
        info.error = "missing entry point";
        dlclose(handle);
        return info;
    }

    // Linux hosts must call ModuleEntry before asking for the factory, and ModuleExit after.
    if (!moduleEntry(handle))
    {
        info.error = "ModuleEntry failed";
        dlclose(handle);
        return info;
    }

    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo factoryInfo;
        if (factory->getFactoryInfo(&factoryInfo) == Steinberg::kResultOk)
        {
            info.vendor = text(factoryInfo.vendor, sizeof(factoryInfo.vendor));
            info.url = text(factoryInfo.url, sizeof(factoryInfo.url));
            info.email = text(factoryInfo.email, sizeof(factoryInfo.email));
            info.flags = factoryInfo.flags;
        }

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // When the factory lacks IPluginFactory2, factory2 stays null and only the base class info
        // is read.
        factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            FactoryClassEntry entry;
            Steinberg::PClassInfo2 classInfo2;
            Steinberg::PClassInfo classInfo;
            // When both queries fail, the entry is still pushed with empty fields, so classes
            // keeps one entry per counted class.
            if (factory2 != nullptr && factory2->getClassInfo2(i, &classInfo2) == Steinberg::kResultOk)
            {
                entry.category = text(classInfo2.category, sizeof(classInfo2.category));
                entry.name = text(classInfo2.name, sizeof(classInfo2.name));
                entry.subCategories = text(classInfo2.subCategories, sizeof(classInfo2.subCategories));
                entry.vendor = text(classInfo2.vendor, sizeof(classInfo2.vendor));
                entry.version = text(classInfo2.version, sizeof(classInfo2.version));
                entry.sdkVersion = text(classInfo2.sdkVersion, sizeof(classInfo2.sdkVersion));
            }
            else if (factory->getClassInfo(i, &classInfo) == Steinberg::kResultOk)
            {
                entry.category = text(classInfo.category, sizeof(classInfo.category));
                entry.name = text(classInfo.name, sizeof(classInfo.name));
            }
            info.classes.push_back(entry);
        }

        if (factory2 != nullptr)
            factory2->release();
        factory->release();
    }
    else
    {
        info.error = "GetPluginFactory returned null";
    }

    // Runs only after every interface has been released, and whether or not a factory was
    // returned.
    moduleExit();
    dlclose(handle);
    return info;
}
