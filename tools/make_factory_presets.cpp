// quorvane-make-presets: writes the factory preset bank from its table (bank/FactoryBankTable.h).
// Each preset is set up on a real processor and saved with the processor's own state writer.
// The generator chooses one thing, the output gain, so that the preset is as loud as the dry
// input on the three materials; everything else is the table's. It measures every rule of the
// bank (bank/BankChecks.h) on the saved documents and writes nothing if one is broken.
//
//   quorvane-make-presets resources/presets        check, then write the bank and its index
//   quorvane-make-presets --check                  check and print the bank's table only
//   quorvane-make-presets --readme                 print the README's table of the bank

#include "bank/FactoryBankTable.h"

#include "persistence/XmlFiles.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace
{

using namespace Quorvane::bank;

void setParameter(Quorvane::PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void setSequence(Quorvane::PluginProcessor& processor, int block, int axis, const Seq& seq)
{
    if (seq.divisions == 0)
        return;
    const auto& ids = processor.slotIDs[(size_t) block].sequence(axis);
    auto& row = axis == 0 ? processor.xSequenceData[(size_t) block] : processor.ySequenceData[(size_t) block];
    setParameter(processor, ids.active, 1.0f);
    setParameter(processor, ids.divisions, (float) seq.divisions);
    setParameter(processor, ids.steps, (float) seq.steps.size());
    for (size_t k = 0; k < row.size(); ++k)
        row[k] = k < seq.steps.size() ? seq.steps[k] : 0.0f;
}

/** The row's state document with the given output gain, as the processor saves it. */
std::unique_ptr<juce::XmlElement> makeDocument(const Row& row, float outputDecibels)
{
    Quorvane::PluginProcessor processor;
    for (size_t b = 0; b < row.slots.size(); ++b)
    {
        const auto& slot = row.slots[b];
        setParameter(processor, processor.slotIDs[b].type, (float) slot.fx);
        setParameter(processor, processor.slotIDs[b].x, slot.x);
        setParameter(processor, processor.slotIDs[b].y, slot.y);
        setSequence(processor, (int) b, 0, slot.xSeq);
        setSequence(processor, (int) b, 1, slot.ySeq);
    }
    setParameter(processor, Quorvane::PluginProcessor::globalDryWetParamID, row.dryWet);
    setParameter(processor, Quorvane::PluginProcessor::globalAmpInParamID, row.inputDecibels);
    setParameter(processor, Quorvane::PluginProcessor::globalAmpOutParamID, outputDecibels);
    processor.presetsManager.setCurrentPresetName(row.name);
    auto document = processor.saveState(false, false);
    // Read by builds with oversampled shapers; older builds ignore it.
    if (wantsHighQuality(row))
        document->setAttribute("highQuality", 1);
    return document;
}

/** The output gain (dB, 0.1 dB steps) that centres the preset's loudness against the dry on
    the materials, lowered only as far as the peak limit asks. The output gain scales only the
    wet path: one render at 0 dB and one with the wet path almost muted give the dry and wet
    parts, and every candidate gain is their mix, weighed without rendering again. */
float chooseOutputGain(Renderer& renderer, const DryReference& dry, const Row& row)
{
    const auto full = makeDocument(row, 0.0f), muted = makeDocument(row, -70.0f);
    struct Parts
    {
        juce::AudioBuffer<float> dry, wet;
        Weighted weightedDry, weightedWet;
    };
    std::vector<Parts> parts;
    for (const auto& material : materials())
    {
        Parts p;
        p.dry = renderer.render(*muted, material.audio);
        p.wet = renderer.render(*full, material.audio);
        for (int c = 0; c < 2; ++c)
            p.wet.addFrom(c, 0, p.dry, c, 0, p.dry.getNumSamples(), -1.0f);
        p.weightedDry = weigh(p.dry, rate);
        p.weightedWet = weigh(p.wet, rate);
        parts.push_back(std::move(p));
    }
    const auto centre = [&](float decibels) {
        const double g = juce::Decibels::decibelsToGain((double) decibels);
        double low = 1.0e9, high = -1.0e9;
        for (size_t k = 0; k < parts.size(); ++k)
        {
            const double d = integratedLoudness(parts[k].weightedDry, &parts[k].weightedWet, g) - dry.loudness[k];
            low = juce::jmin(low, d), high = juce::jmax(high, d);
        }
        return 0.5 * (low + high);
    };
    const auto peak = [&](float decibels) {
        const auto g = juce::Decibels::decibelsToGain(decibels);
        float largest = 0.0f;
        for (const auto& p : parts)
            for (int c = 0; c < 2; ++c)
            {
                const float* d = p.dry.getReadPointer(c);
                const float* w = p.wet.getReadPointer(c);
                for (int i = 0; i < p.dry.getNumSamples(); ++i)
                    largest = juce::jmax(largest, std::abs(d[i] + g * w[i]));
            }
        return juce::Decibels::gainToDecibels(largest, -200.0f);
    };

    // The loudness rises with the gain as long as wet and dry do not cancel: search by halving.
    float low = -40.0f, high = 6.0f;
    for (int i = 0; i < 24; ++i)
    {
        const float mid = 0.5f * (low + high);
        (centre(mid) < 0.0 ? low : high) = mid;
    }
    float decibels = std::round(5.0f * (low + high)) / 10.0f;
    while (decibels > -40.0f && peak(decibels) > (float) peakLimitDecibels - 0.2f)
        decibels -= 0.1f;
    return decibels;
}

juce::String format(double value, int decimals)
{
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    const juce::String text(value, decimals);
    return text.startsWithChar('-') ? text : "+" + text;
}

struct Result
{
    const Row* row;
    std::unique_ptr<juce::XmlElement> document;
    float outputDecibels;
    Measurement measurement;
    juce::StringArray broken;
};

/** Measures the whole bank and prints its table; true when every rule holds. */
bool checkBank(std::vector<Result>& results)
{
    Renderer renderer;
    const DryReference dry;
    const auto& rows = factoryBank();

    for (size_t k = 0; k < materials().size(); ++k)
        std::cout << "dry " << materials()[k].name << ": " << juce::String(dry.loudness[k], 1) << " LUFS, peak "
                  << juce::String(peakDecibels(materials()[k].audio), 2) << " dBFS\n";
    std::cout << "| category | preset | slots | out dB | drums LU | noise LU | saw LU | peaks dBFS (drums / noise / saw) | floor dBFS | HQ | claims |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& row : rows)
    {
        Result r { &row, nullptr, 0.0f, {}, {} };
        r.outputDecibels = chooseOutputGain(renderer, dry, row);
        r.document = makeDocument(row, r.outputDecibels);
        r.measurement = measure(renderer, dry, *r.document, row.claims);
        r.broken = brokenRules(r.measurement, row.category, distance(r.measurement.features, dry.features));
        const auto& m = r.measurement;
        juce::StringArray claims;
        for (const auto& c : m.claims)
            claims.add(describe(c.claim) + ": " + juce::String(c.value, 2));
        std::cout << "| " << row.category << " | " << row.name << " | " << activeSlots(*r.document) << " | "
                  << format(r.outputDecibels, 1) << " | " << format(m.loudnessAgainstDry[0], 1) << " | "
                  << format(m.loudnessAgainstDry[1], 1) << " | " << format(m.loudnessAgainstDry[2], 1) << " | "
                  << juce::String(m.peaks[0], 1) << " / " << juce::String(m.peaks[1], 1) << " / " << juce::String(m.peaks[2], 1) << " | " << juce::String(m.noiseFloor, 1)
                  << " | " << (wantsHighQuality(row) ? "on" : "") << " | " << claims.joinIntoString("; ") << " |"
                  << (r.broken.isEmpty() ? "" : "  !! " + r.broken.joinIntoString("; ")) << std::endl;
        results.push_back(std::move(r));
    }

    juce::StringArray problems;
    std::vector<juce::String> names;
    std::vector<Measurement> all;
    std::set<juce::String> categories, uniqueNames;
    int flagships = 0;
    for (const auto& r : results)
    {
        for (const auto& b : r.broken)
            problems.add(juce::String(r.row->name) + ": " + b);
        names.push_back(r.row->name);
        all.push_back(r.measurement);
        categories.insert(r.row->category);
        if (! uniqueNames.insert(r.row->name).second)
            problems.add(juce::String(r.row->name) + ": the name is taken");
        flagships += activeSlots(*r.document) >= flagshipSlots ? 1 : 0;
    }
    for (const auto& pair : pairsTooClose(names, all))
        problems.add("too close: " + pair);
    if ((int) results.size() < minimumPresets)
        problems.add(juce::String((int) results.size()) + " presets, fewer than " + juce::String(minimumPresets));
    if ((int) categories.size() < minimumCategories)
        problems.add(juce::String((int) categories.size()) + " categories, fewer than " + juce::String(minimumCategories));
    if (flagships < minimumFlagships)
        problems.add(juce::String(flagships) + " chains of " + juce::String(flagshipSlots) + " or more slots, fewer than "
                     + juce::String(minimumFlagships));

    std::cout << results.size() << " presets in " << categories.size() << " categories, " << flagships
              << " flagship chains\n";
    for (const auto& p : problems)
        std::cout << "!! " << p << "\n";
    return problems.isEmpty();
}

int writeBank(const juce::File& folder, const std::vector<Result>& results)
{
    juce::String index = "# The factory preset bank, written by quorvane-make-presets from its table; do not edit.\n"
                         "# since<TAB>category<TAB>name: since is the bank version that introduced the preset.\n";
    juce::Array<juce::File> written;
    for (const auto& r : results)
    {
        const auto file = folder.getChildFile(r.row->category).getChildFile(juce::String(r.row->name) + ".qvnp");
        if (! Quorvane::xmlfiles::writeFile(*r.document, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        index << r.row->since << "\t" << r.row->category << "\t" << r.row->name << "\n";
        written.add(file);
    }
    // Files of presets that left the table go, so that the folder holds the bank and nothing else.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.qvnp", juce::File::findFiles))
        if (! written.contains(entry.getFile()))
            entry.getFile().deleteFile();
    if (! folder.getChildFile("index.txt").replaceWithText(index, false, false, "\n"))
    {
        std::cerr << "cannot write the index\n";
        return 1;
    }
    return 0;
}

void printReadmeTable()
{
    std::cout << "| category | preset | slots | what it does |\n|---|---|---|---|\n";
    for (const auto& row : factoryBank())
        std::cout << "| " << row.category << " | " << row.name << " | " << row.slots.size() << " | " << row.description << " |\n";
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvane-make-presets FOLDER | --check | --readme\n";
        return 2;
    }

    // Processors install the bank into the home folder they find: give them a scratch one.
    const auto home = juce::File::createTempFile("quorvane-presets-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::String argument = juce::String::fromUTF8(argv[1]);
        if (argument == "--readme")
        {
            printReadmeTable();
        }
        else
        {
            std::vector<Result> results;
            if (! checkBank(results))
            {
                std::cerr << "the bank breaks its rules: nothing written\n";
                result = 1;
            }
            else if (argument != "--check")
            {
                result = writeBank(juce::File::getCurrentWorkingDirectory().getChildFile(argument), results);
            }
        }
    }
    home.deleteRecursively();
    return result;
}
