/*
 * Builds, for each block, lists of pad, effect-type and sequence parameters, each tagged with its
 * block's index. It sets them to random values through setParameterAsGesture when a mode button is
 * clicked or the CC mapper broadcasts a change. The lock vector, flipped by the lock buttons or by
 * setLocks, filters every list by that block index. Randomizing sequences also asks the chain
 * controller for new steps on both axes of each unlocked block. The effect-type atomics read in
 * update colour the lock buttons.
 */
#include "editor/controllers/RandomizerController.h"

#include "persistence/ParameterGesture.h"

namespace Quorvane
{

RandomizerController::RandomizerController(PluginProcessor& processor, EffectChainController& chain,
                                           RandomizerView& randomizerView)
    : chainController(chain),
      view(randomizerView),
      parameterLists(3),
      locks((size_t) PluginProcessor::numBlocks, false),
      ccMapper(&processor.ccMapper)
{
    // Seeded randomly, so the drawn values differ from one editor instance to the next.
    random.setSeedRandomly();
    auto& state = processor.parameters;

    for (int n = 0; n < PluginProcessor::numBlocks; ++n)
    {
        const auto i = (size_t) n;
        const auto& ids = processor.slotIDs[i];
        // Each entry keeps its block index n so randomize can skip locked blocks. The enum value
        // is the list's index into the three lists built above.
        const auto add = [&](ParameterList list, const juce::String& id) {
            parameterLists[(size_t) list].push_back({ state.getParameter(id), n });
        };

        add(padParameters, ids.x);
        add(padParameters, ids.y);
        add(effectParameters, ids.type);
        // For each axis, divisions, steps, direction and active join the sequence list, giving
        // eight entries per block.
        for (const auto* sequence : { &ids.xSequence, &ids.ySequence })
            for (const auto* id : { &sequence->divisions, &sequence->steps, &sequence->direction, &sequence->active })
                add(sequenceParameters, *id);

        // Indexed like the lock buttons; update reads it on each tick to colour that block's
        // button.
        effectTypeValues.push_back(state.getRawParameterValue(ids.type));
        view.lockButtons[i]->addListener(this);
    }

    for (auto& button : view.modeButtons)
        button->addListener(this);

    // A broadcast from the CC mapper runs randomizeAll; the listener is removed in the destructor.
    ccMapper->addChangeListener(this);
}

RandomizerController::~RandomizerController()
{
    ccMapper->removeChangeListener(this);
    for (auto& button : view.modeButtons)
        button->removeListener(this);
    for (auto& button : view.lockButtons)
        button->removeListener(this);
}

void RandomizerController::setLocks(const std::vector<bool>& newLocks)
{
    // Copies only as many flags as both vectors hold, so a shorter newLocks leaves the remaining
    // blocks' locks as they were. Sending no notification keeps buttonClicked from rewriting the
    // lock.
    for (size_t i = 0; i < locks.size() && i < newLocks.size(); ++i)
    {
        locks[i] = newLocks[i];
        view.lockButtons[i]->setToggleState(! locks[i], juce::dontSendNotification);
    }
}

void RandomizerController::randomize(ParameterList which)
{
    // Each unlocked parameter gets a uniform value from nextFloat in [0, 1); with locks {false,
    // true}, block 1's entries are skipped.
    for (const auto& entry : parameterLists[(size_t) which])
        if (! locks[(size_t) entry.lockIndex])
            setParameterAsGesture(*entry.parameter, random.nextFloat());
}

void RandomizerController::randomizeSequences()
{
    randomize(sequenceParameters);
    // Step values come from the chain controller, axes 0 and 1, for the same unlocked blocks.
    for (int n = 0; n < PluginProcessor::numBlocks; ++n)
    {
        if (locks[(size_t) n])
            continue;
        chainController.randomizeSteps(n, 0);
        chainController.randomizeSteps(n, 1);
    }
}

void RandomizerController::randomizeAll()
{
    randomize(effectParameters);
    randomize(padParameters);
    randomizeSequences();
}

void RandomizerController::buttonClicked(juce::Button* button)
{
    const auto& modes = view.modeButtons;
    // Mode buttons 0 to 3 are XY, FX, SEQ and ALL; any other button falls through to the lock
    // search.
    if (button == modes[0].get())
        return randomize(padParameters);
    if (button == modes[1].get())
        return randomize(effectParameters);
    if (button == modes[2].get())
        return randomizeSequences();
    if (button == modes[3].get())
        return randomizeAll();

    // A lock button that is toggled off means the block is locked, so the lock takes the inverse
    // of the new toggle state.
    for (size_t i = 0; i < view.lockButtons.size() && i < locks.size(); ++i)
        if (button == view.lockButtons[i].get())
            locks[i] = ! button->getToggleState();
}

void RandomizerController::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == ccMapper)
        randomizeAll();
}

void RandomizerController::update()
{
    const auto& scheme = *colourScheme;
    // Bounded by both sizes, so any lock buttons beyond the number of effect-type values stay
    // uncoloured.
    for (size_t i = 0; i < view.lockButtons.size() && i < effectTypeValues.size(); ++i)
    {
        // The effect type is held as a float and rounded to an index for the colour lookup, e.g.
        // 2.0 gives 2.
        const auto colour = effectsUIData->colourOf(juce::roundToInt(effectTypeValues[i]->load()));
        auto& button = *view.lockButtons[i];
        // Off, the button shows the randomizer body with text in the block colour; on (included),
        // it is filled with the block colour and has black text.
        button.setColour(juce::TextButton::buttonColourId, scheme[ColourScheme::randomizerBody]);
        button.setColour(juce::TextButton::buttonOnColourId, colour);
        button.setColour(juce::TextButton::textColourOffId, colour);
        button.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    }
}

} // namespace Quorvane
