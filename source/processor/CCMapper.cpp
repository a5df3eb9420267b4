/*
 * Keeps the MIDI-learn map as a value tree guarded by mapLock, and after each edit publishes a
 * sorted list of resolved (parameter, controller) pairs that the audio thread reads without
 * locking. Learning, clearing and loading change the tree and then call publish under the lock.
 * processMidi marks the current snapshot, applies the block's last controller values and may raise
 * the randomize trigger. The message thread then calls reapplyHeldValues, dispatchPendingTrigger
 * and releaseRetiredSnapshots to finish that work. A retired snapshot is freed only when the audio
 * thread's mark no longer points at it.
 */
#include "processor/CCMapper.h"

#include "persistence/ParameterGesture.h"
#include "persistence/XmlFiles.h"

#include <algorithm>
#include <cmath>

namespace Quorvane
{

const juce::String CCMapper::midiMapTag { "Quorvane_MIDI_MAP" };
const juce::String CCMapper::ccValueProperty { "cc" };
const juce::String CCMapper::mapFileExtension { "mpcc" };

namespace
{
    /** A mapping's controller number. Map files are untrusted: a missing or non-numeric value
        reads as 0, like JUCE's own conversion, but without its overflow on long digit runs. */
    int readController(const juce::var& value)
    {
        // Digit runs saturate here instead of overflowing; publish drops anything outside 0..127,
        // so "99999999999" reads as 100000 and "-5" as -5, and neither matches a controller.
        constexpr juce::int64 outOfRange = 100000;

        if (value.isString())
        {
            auto p = value.toString().getCharPointer().findEndOfWhitespace();
            const bool negative = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;
            juce::int64 number = 0;
            for (; p.isDigit(); ++p)
                number = juce::jmin(outOfRange, number * 10 + (*p - '0'));
            return (int) (negative ? -number : number);
        }
        // Integers and bools are clamped to the same bound, so the cast to int cannot wrap a huge
        // value back into range.
        if (value.isInt() || value.isInt64() || value.isBool())
            return (int) juce::jlimit(-outOfRange, outOfRange, (juce::int64) value);
        if (value.isDouble())
        {
            const auto number = (double) value;
            // NaN and infinities read as 0; other doubles are clamped and then truncated toward
            // zero, so 3.9 gives controller 3.
            return std::isfinite(number) ? (int) juce::jlimit(-1.0e5, 1.0e5, number) : 0;
        }
        return 0;
    }
} // namespace

CCMapper::CCMapper(juce::AudioProcessorValueTreeState& p) : parameters(p)
{
    // -1 in a slot means no value is held for that controller.
    for (auto& held : heldValues)
        held.store(-1, std::memory_order_relaxed);
    // publish requires mapLock; calling it here gives the audio thread a non-null snapshot with no
    // mappings from the start.
    const juce::ScopedLock sl(mapLock);
    publish();
}

CCMapper::~CCMapper() = default;

//==============================================================================
void CCMapper::mapLastCCToParameter(const juce::String& parameterID)
{
    // The ID becomes a child tag in the map's XML, so a name XML cannot hold is ignored.
    if (! juce::XmlElement::isValidXmlName(parameterID))
        return;

    const juce::ScopedLock sl(mapLock);
    if (! map.isValid())
        return;

    auto mapping = map.getChildWithName(parameterID);
    if (! mapping.isValid())
    {
        mapping = juce::ValueTree(parameterID);
        map.appendChild(mapping, nullptr);
    }
    // Before any controller has moved this stores -1, which publish skips, so the entry exists but
    // drives nothing.
    mapping.setProperty(ccValueProperty, getLastController(), nullptr);
    publish();
}

void CCMapper::clearCCMapping(const juce::String& parameterID)
{
    if (! juce::XmlElement::isValidXmlName(parameterID))
        return;

    const juce::ScopedLock sl(mapLock);
    const auto mapping = map.getChildWithName(parameterID);
    if (! mapping.isValid())
        return;
    // Removes the first child with this name, the same one that learning would update.
    map.removeChild(mapping, nullptr);
    publish();
}

bool CCMapper::loadMapFromXml(const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase(midiMapTag))
        return false;

    // Rebuilt under the exact tag, one mapping per parameter: the first one, which is also the
    // one that learning and clearing would find.
    juce::ValueTree loaded(midiMapTag);
    for (const auto* child : element.getChildIterator())
    {
        // Text nodes carry no mapping, and a repeated tag is skipped, so of two <gain> children
        // only the first survives.
        if (child->isTextElement() || loaded.getChildWithName(child->getTagName()).isValid())
            continue;
        // Children are copied as given; unknown parameter names or bad cc values stay in the tree,
        // but publish leaves them out of the snapshot.
        loaded.appendChild(juce::ValueTree::fromXml(*child), nullptr);
    }

    // The new tree is built outside the lock, so the critical section covers only the swap and the
    // publish.
    const juce::ScopedLock sl(mapLock);
    map = loaded;
    publish();
    return true;
}

bool CCMapper::loadMapFromFile(const juce::File& file)
{
    const auto xml = xmlfiles::readFile(file);
    return xml != nullptr && loadMapFromXml(*xml);
}

bool CCMapper::saveMapToFile(const juce::File& file) const
{
    const auto xml = createMapXml();
    return xml != nullptr && xmlfiles::writeFile(*xml, file);
}

std::unique_ptr<juce::XmlElement> CCMapper::createMapXml() const
{
    const juce::ScopedLock sl(mapLock);
    // createXml takes the tree's type as its tag, so the element is tagged midiMapTag.
    return map.isValid() ? map.createXml() : nullptr;
}

juce::ValueTree CCMapper::getMap() const
{
    const juce::ScopedLock sl(mapLock);
    // A deep copy, so a caller cannot change the live map without a publish.
    return map.createCopy();
}

//==============================================================================
void CCMapper::publish()
{
    // Must run with mapLock held. numMappings counts every child, so a map whose entries cannot be
    // resolved still counts as non-empty and keeps controller 85 from triggering in processMidi.
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->numMappings = map.getNumChildren();
    for (const auto& mapping : map)
    {
        const int controller = readController(mapping.getProperty(ccValueProperty));
        auto* parameter = parameters.getParameter(mapping.getType().toString());
        if (parameter != nullptr && controller >= 0 && controller < numControllers)
            snapshot->mappings.push_back({ parameter, controller });
    }
    // The stable sort keeps map order among pairs on the same controller, so one controller
    // driving two parameters sets them in map order.
    std::stable_sort(snapshot->mappings.begin(), snapshot->mappings.end(),
                     [](const Mapping& a, const Mapping& b) { return a.controller < b.controller; });

    // The new snapshot becomes visible before the old one is retired; the old one stays in
    // retiredSnapshots while the audio thread may still hold it.
    currentSnapshot.store(snapshot.get());
    if (liveSnapshot != nullptr)
        retiredSnapshots.push_back(std::move(liveSnapshot));
    liveSnapshot = std::move(snapshot);
    releaseRetiredSnapshotsLocked();
}

void CCMapper::releaseRetiredSnapshots()
{
    const juce::ScopedLock sl(mapLock);
    releaseRetiredSnapshotsLocked();
}

void CCMapper::releaseRetiredSnapshotsLocked()
{
    // A snapshot the audio thread marked before it was replaced stays until the next call.
    const auto* inUse = snapshotInUse.load();
    // Erases every retired snapshot except the one marked in use.
    retiredSnapshots.erase(std::remove_if(retiredSnapshots.begin(), retiredSnapshots.end(),
                                          [inUse](const auto& s) { return s.get() != inUse; }),
                           retiredSnapshots.end());
}

void CCMapper::applyValues(const Snapshot& snapshot, const int* values) noexcept
{
    for (const auto& mapping : snapshot.mappings)
    {
        // Controllers not seen in the block hold -1 and leave their parameters alone.
        const int value = values[mapping.controller];
        if (value < 0)
            continue;
        // Values 0..127 map linearly onto 0..1; for example, 64 gives about 0.504.
        const float normalised = (float) value * (1.0f / 127.0f);
        setParameterAsGesture(*mapping.parameter, normalised);
    }
}

//==============================================================================
void CCMapper::processMidi(const juce::MidiBuffer& midi, bool holdForProgramChange) noexcept
{
    if (midi.isEmpty())
    {
        // An empty block releases the trigger latch, so the next press of 85 fires again.
        triggerLatched = false; // as for a block whose controllers left the trigger at 0
        return;
    }

    int values[numControllers];
    std::fill(std::begin(values), std::end(values), -1);
    bool anyController = false;

    for (const auto event : midi)
    {
        // Only three-byte control changes pass, on any channel, since the low nibble is masked
        // off.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;
        const int controller = event.data[1];
        const int value = event.data[2];
        // Values of 128 or more are outside the 7-bit range; controller 123 is never applied and
        // is never offered to learning.
        if (controller >= numControllers || value >= numControllers || controller == allNotesOffController)
            continue;
        // 85 still fills values and can be mapped, but learning never picks it.
        if (controller != randomizeController)
            lastController.store(controller, std::memory_order_relaxed);
        // Later events overwrite earlier ones, so only each controller's last value in the block
        // is applied.
        values[controller] = value;
        anyController = true;
    }

    // A latch: a non-empty block with no value from 85, or a value of 0, releases it; a value of 1
    // or more fires once until it is released.
    if (values[randomizeController] < 1)
        triggerLatched = false;

    // Mark the snapshot before trusting it: the message thread frees no snapshot that is marked,
    // and re-reading the current one proves it was not replaced before the mark was visible.
    const Snapshot* snapshot;
    do
    {
        snapshot = currentSnapshot.load();
        snapshotInUse.store(snapshot);
    } while (snapshot != currentSnapshot.load());

    // While any mapping exists, a block with controller movement goes to the parameters and not to
    // the trigger, even if 85 itself is unmapped.
    if (anyController && snapshot != nullptr && snapshot->numMappings > 0)
    {
        applyValues(*snapshot, values);
        if (holdForProgramChange)
            for (int c = 0; c < numControllers; ++c)
                if (values[c] >= 0)
                    heldValues[(size_t) c].store(values[c], std::memory_order_relaxed);
    }
    else if (values[randomizeController] >= 1 && ! triggerLatched)
    {
        triggerLatched = true;
        // The change message is sent later on the message thread, by dispatchPendingTrigger.
        triggerPending.store(true);
    }

    // Clearing the mark lets the next release free this snapshot once it is retired.
    snapshotInUse.store(nullptr);
}

void CCMapper::clearHeldValues() noexcept
{
    for (auto& held : heldValues)
        held.store(-1, std::memory_order_relaxed);
}

void CCMapper::reapplyHeldValues()
{
    int values[numControllers];
    bool any = false;
    for (int c = 0; c < numControllers; ++c)
    {
        // exchange reads and clears each slot at once, so a value the audio thread stores after
        // this stays held for a later call.
        values[c] = heldValues[(size_t) c].exchange(-1, std::memory_order_relaxed);
        any = any || values[c] >= 0;
    }

    const juce::ScopedLock sl(mapLock);
    // liveSnapshot is read under the lock, since publish only replaces it while holding the same
    // lock.
    if (any && liveSnapshot != nullptr)
        applyValues(*liveSnapshot, values);
}

void CCMapper::dispatchPendingTrigger()
{
    // exchange clears the flag as it reads it, so triggers raised before a dispatch collapse into
    // one message.
    if (triggerPending.exchange(false))
        sendSynchronousChangeMessage();
}

} // namespace Quorvane
