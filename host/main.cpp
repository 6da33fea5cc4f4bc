// tavrola-host: loads Tavrola.vst3 the way a VST3 host does.
//   tavrola-host info [bundle]            what a host sees of the module
//   tavrola-host demo [bundle] <folder>   renders a generated signal through each mode to WAV
#include "DemoRender.h"
#include "FactoryInfo.h"
#include "TestHost.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Reads the factory first, without creating anything, then loads and prepares an instance at 48
// kHz with 512-sample blocks to report its name, latency, tail and each parameter's current text.
// Returns 1 at the first failure and 0 otherwise.
int printInfo(const juce::File& bundle)
{
    const auto factory = readFactoryInfo(bundle.getFullPathName().toStdString());
    if (!factory.error.empty())
    {
        std::cerr << "cannot read the factory: " << factory.error << "\n";
        return 1;
    }
    std::cout << "vendor: " << factory.vendor << "\n";
    for (const auto& entry : factory.classes)
        std::cout << "class: " << entry.category << " | " << entry.name << " | " << entry.subCategories << " | "
                  << entry.version << " | " << entry.sdkVersion << "\n";

    TestHost host;
    juce::String error;
    auto instance = host.load(bundle, 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "cannot load: " << error << "\n";
        return 1;
    }
    // Prepared before the queries, so the latency printed is the one reported after preparation.
    instance->prepareToPlay(48000.0, 512);
    std::cout << "name: " << instance->getName() << "\n";
    std::cout << "latency: " << instance->getLatencySamples() << " samples\n";
    std::cout << "tail: " << TestHost::tailSamples(*instance) << " samples at 48 kHz\n";
    for (auto* parameter : instance->getParameters())
        std::cout << "parameter: " << parameter->getName(100) << " = " << parameter->getCurrentValueAsText() << "\n";
    instance->releaseResources();
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // Keeps JUCE initialised for the whole of main, before any plug-in is loaded or scanned.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.isEmpty())
    {
        std::cerr << "usage: tavrola-host info [bundle] | demo [bundle] <folder>\n";
        // Usage errors exit with 2; failures inside a command exit with 1.
        return 2;
    }

    const auto command = args[0];
    args.remove(0);
    if (command == "info")
        return printInfo(args.isEmpty() ? TestHost::builtBundle() : juce::File(args[0]));
    if (command == "demo" && !args.isEmpty())
    {
        // The last argument is always the output folder. A bundle is taken from the first argument
        // only when there are at least two, so any arguments in between are ignored.
        const auto bundle = args.size() > 1 ? juce::File(args[0]) : TestHost::builtBundle();
        return renderDemo(bundle, juce::File::getCurrentWorkingDirectory().getChildFile(args[args.size() - 1]));
    }

    // This is also reached by demo with no folder argument.
    std::cerr << "unknown command\n";
    return 2;
}
