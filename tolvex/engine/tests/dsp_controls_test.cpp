// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/dsp_controls.h"
#include "engine/engine_texts.h"
#include "engine/mode_table.h"
#include "engine/tests/engine_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using testing::TestEngine;

// The rate is the base rate plus a tenth of a hertz for each step away from 15000: position 14000
// gives 22050 - 1000 / 10 = 21950.
TEST(ScrollBar1Change, AppliesTheRateAndShowsIt)
{
    TestEngine e;
    ScrollBar1Change(e.Ctx, 14000);
    ASSERT_FALSE(e.Dsp.SampleRates.empty());
    EXPECT_DOUBLE_EQ(e.Dsp.SampleRates.back(), 21950.0);
    EXPECT_EQ(e.State.Panel.TimingText, "DSP/PCM FREQ 21950.0 HZ");
    EXPECT_EQ(e.State.Panel.TimingBarPosition, 14000);
    EXPECT_EQ(e.Settings.PcmTiming, 14000);
    EXPECT_EQ(e.Settings.PcmTiming22k, 14000);
    // The field of another base rate keeps its start value; only PcmTiming and the field of the
    // base rate in force follow the slider.
    EXPECT_EQ(e.Settings.PcmTimingLow, 15000);

    ScrollBar1Change(e.Ctx, 15000);
    EXPECT_EQ(e.State.Panel.TimingText, "DSP/PCM FREQ 22050.0 HZ");
    // One step from neutral is the smallest change, 0.1 Hz, and the text must still show it.
    ScrollBar1Change(e.Ctx, 15001);
    EXPECT_EQ(e.State.Panel.TimingText, "DSP/PCM FREQ 22050.1 HZ");
}

struct SlotCase {
    uint16_t base;
    // A pointer to member, so that the table can name the settings field expected to change and
    // one loop can serve the three base rates.
    LeWord SettingsRecord::*slot;
};

TEST(ScrollBar1Change, KeepsThePositionPerBaseRate)
{
    const SlotCase cases[] = {
        { 11025, &SettingsRecord::PcmTimingLow },
        { 22050, &SettingsRecord::PcmTiming22k },
        { 44100, &SettingsRecord::PcmTiming44k },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        TestEngine e;
        e.Dsp.BaseRate = c.base;
        ScrollBar1Change(e.Ctx, 16000);
        EXPECT_EQ(e.Settings.*c.slot, 16000);
        // Counts the fields that took the new position. Checking the expected one alone would not
        // notice a handler that writes all three.
        int changed = 0;
        for (auto slot : { &SettingsRecord::PcmTimingLow, &SettingsRecord::PcmTiming22k,
                 &SettingsRecord::PcmTiming44k }) {
            changed += (e.Settings.*slot == 16000) ? 1 : 0;
        }
        EXPECT_EQ(changed, 1);
        // Position 16000 is 1000 steps above neutral, so it adds 100 Hz whatever the base: 11125,
        // 22150 and 44200.
        EXPECT_DOUBLE_EQ(e.Dsp.SampleRates.back(), c.base + 100.0);
    }
}

TEST(ScrollBar1Change, RefusedUnderSyncLockWhileReceivingWithSync)
{
    TestEngine e;
    // Differs from the 15000 in PcmTiming, so a bar that returns to 14800 can only have been set
    // from the field of the base rate.
    e.Settings.PcmTiming22k = 14800;
    e.State.SyncLock = true;
    e.State.Receiving = true; // SC1-S has sync
    ScrollBar1Change(e.Ctx, 16000);
    ASSERT_EQ(e.Ui.Messages.size(), 1u);
    EXPECT_EQ(e.Ui.Messages[0].Kind, MessageKind::Error);
    EXPECT_EQ(
        e.Ui.Messages[0].Text, "Turn Off Sync Lock On Main Panel before adjusting While Receiving");
    EXPECT_EQ(e.Ui.Messages[0].Buttons, MessageButtons::Ok);
    EXPECT_EQ(e.State.Panel.TimingBarPosition, 14800); // back to the kept value
    // The refusal must come before anything reaches the DSP or the settings, hence no rate sent
    // and both stored positions unchanged.
    EXPECT_TRUE(e.Dsp.SampleRates.empty());
    EXPECT_EQ(e.Settings.PcmTiming, 15000);
    EXPECT_EQ(e.Settings.PcmTiming22k, 14800);
}

// A refusal needs three things together: Sync Lock, reception and a mode with sync. Each case
// takes one of them away, and the change must then go through without a message.
TEST(ScrollBar1Change, AppliedAtOnceWhenNothingLocksIt)
{
    struct Case {
        const char* name;
        bool syncLock, receiving;
        uint16_t row;
    };
    const Case cases[] = {
        { "idle under Sync Lock", true, false, 0 },
        { "receiving without Sync Lock", false, true, 0 },
        { "receiving a mode without sync", true, true, 14 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        // The mode is selected before `Receiving` is set, because a selection during reception
        // also affects the search for sync.
        ASSERT_TRUE(SelectMode(e.Ctx, c.row));
        e.State.SyncLock = c.syncLock;
        e.State.Receiving = c.receiving;
        ScrollBar1Change(e.Ctx, 13000);
        EXPECT_TRUE(e.Ui.Messages.empty());
        ASSERT_EQ(e.Dsp.SampleRates.size(), 1u);
        EXPECT_DOUBLE_EQ(e.Dsp.SampleRates[0], 21850.0);
    }
}

/// Services whose message box and control refresh move the slider again, as
/// setting a scroll bar from code fires its change event.
class ReenteringUi : public HeadlessServices {
public:
    ReenteringUi()
        : HeadlessServices(nullptr)
    { }
    // Filled in once the context exists, since the context is itself built on this object. Both
    // overrides use it without a null test, so it must be set before any engine call that can
    // reach them.
    EngineContext* Ctx = nullptr;
    MessageResult ShowMessage(
        MessageKind kind, std::string_view text, MessageButtons buttons) override
    {
        // Position 20000 would send 22550 Hz, so a nested call that got past the busy flag would
        // show up as an extra rate.
        ScrollBar1Change(*Ctx, 20000);
        return HeadlessServices::ShowMessage(kind, text, buttons);
    }
    void ControlsChanged() override
    {
        ScrollBar1Change(*Ctx, 20000);
        HeadlessServices::ControlsChanged();
    }
};

// Covers both ways back into the handler: through ControlsChanged when a change is applied, and
// through ShowMessage when it is refused.
TEST(ScrollBar1Change, ACallDuringACallReturnsAtOnce)
{
    EngineState state;
    SettingsRecord settings {};
    testing::FakeDsp dsp;
    ReenteringUi ui;
    EngineContext ctx { state, settings, dsp, ui };
    ui.Ctx = &ctx;
    EngineStartUp(ctx);

    ScrollBar1Change(ctx, 14000);
    // One rate in the whole list: the nested call with 20000 sent nothing and did not replace the
    // stored 14000.
    EXPECT_EQ(dsp.SampleRates, std::vector<double> { 21950.0 });
    EXPECT_EQ(settings.PcmTiming, 14000);

    state.SyncLock = true;
    state.Receiving = true;
    ScrollBar1Change(ctx, 16000);
    EXPECT_EQ(dsp.SampleRates.size(), 1u);
    EXPECT_EQ(settings.PcmTiming, 14000);
    // The refusal must clear the flag as well; left set, it would turn away every later move of
    // the slider.
    EXPECT_FALSE(state.ScrollBar1Busy);
}

TEST(BaseRateButtons, ReopenAtTheNewRateWithItsKeptTiming)
{
    struct Case {
        const char* name;
        // The second argument is the caller's way of starting the sound again; the test uses it to
        // see when it is called.
        void (*click)(EngineContext&, const std::function<void()>&);
        uint16_t rate;
        LeWord SettingsRecord::*slot;
    };
    const Case cases[] = {
        { "22k", &Sample22kClick, 22050, &SettingsRecord::PcmTiming22k },
        { "44k", &sample44kClick, 44100, &SettingsRecord::PcmTiming44k },
        { "11k", &sample11kClick, 11025, &SettingsRecord::PcmTimingLow },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        e.Settings.*c.slot = 14500;
        std::vector<std::string> order;
        // Taken before the click, so that closes made during start-up do not count; the click
        // itself must add exactly two.
        const auto closes = e.Dsp.CloseRx + e.Dsp.CloseTx;
        c.click(e.Ctx, [&] {
            order.push_back("StartSound");
            // Checked inside the callback because afterwards the order could no longer be told:
            // the rate must be there before the sound starts.
            EXPECT_EQ(e.Dsp.SampleRates.size(), 1u); // the timing is applied first
        });
        EXPECT_EQ(e.Dsp.CloseRx + e.Dsp.CloseTx, closes + 2);
        EXPECT_EQ(e.Settings.SampleRateChoice, c.rate);
        EXPECT_EQ(e.Dsp.BaseRates, std::vector<uint16_t> { c.rate });
        EXPECT_EQ(e.Settings.PcmTiming, 14500);
        EXPECT_EQ(e.State.Panel.TimingBarPosition, 14500);
        ASSERT_EQ(e.Dsp.SampleRates.size(), 1u);
        // The kept position 14500 is 500 steps below neutral, so each base loses 50 Hz: 22000,
        // 44050 and 10975.
        EXPECT_DOUBLE_EQ(e.Dsp.SampleRates[0], c.rate - 50.0);
        EXPECT_EQ(order, std::vector<std::string> { "StartSound" });
    }
}

TEST(DefultTimeClick, AsksThenResetsTheTiming)
{
    TestEngine e;
    ScrollBar1Change(e.Ctx, 12000);
    // Only one answer is queued. It serves the first click, and the second goes through as OK.
    e.Ui.Answers = { MessageResult::Cancel };
    DefultTimeClick(e.Ctx);
    ASSERT_EQ(e.Ui.Messages.size(), 1u);
    EXPECT_EQ(e.Ui.Messages[0].Kind, MessageKind::Warning);
    EXPECT_EQ(e.Ui.Messages[0].Text, "This will Reset your Frequency to 22050");
    EXPECT_EQ(e.Ui.Messages[0].Buttons, MessageButtons::OkCancel);
    EXPECT_EQ(e.Settings.PcmTiming, 12000);

    DefultTimeClick(e.Ctx); // OK
    EXPECT_EQ(e.Settings.PcmTiming, 15000);
    EXPECT_DOUBLE_EQ(e.Dsp.SampleRates.back(), 22050.0);

    // Already at 15000: the slider does not move, so nothing runs.
    const auto rates = e.Dsp.SampleRates.size();
    DefultTimeClick(e.Ctx);
    EXPECT_EQ(e.Dsp.SampleRates.size(), rates);
}

TEST(DefultTimeClick, SyncLockRefusalStillApplies)
{
    TestEngine e;
    ScrollBar1Change(e.Ctx, 12000);
    e.State.SyncLock = true;
    e.State.Receiving = true;
    DefultTimeClick(e.Ctx);
    // The first message is the question about the reset, the second the refusal: a confirmed reset
    // still passes the slider's own check for Sync Lock.
    ASSERT_EQ(e.Ui.Messages.size(), 2u);
    EXPECT_EQ(e.Ui.Messages[1].Text, texts::kTurnOffSyncLock);
    EXPECT_EQ(e.Settings.PcmTiming, 12000);
    EXPECT_EQ(e.State.Panel.TimingBarPosition, 12000);
}

TEST(ScrollBar3Change, StoresTheOffsetAndShowsItFromNeutral)
{
    struct Case {
        uint16_t position;
        const char* text;
    };
    // The number shown is the position less 5000, so 1 gives -4999 and 10000 gives 5000; the
    // setting keeps the raw position.
    const Case cases[] = { { 5200, "Tx_Offset(DFLT= 0)   200" }, { 5000, "Tx_Offset(DFLT= 0)   0" },
        { 1, "Tx_Offset(DFLT= 0)   -4999" }, { 10000, "Tx_Offset(DFLT= 0)   5000" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        TestEngine e;
        ScrollBar3Change(e.Ctx, c.position);
        EXPECT_EQ(e.Settings.TxOffset, c.position);
        EXPECT_EQ(e.State.Panel.TxOffSetText, c.text);
        EXPECT_TRUE(e.Dsp.SampleRates.empty()); // takes effect at the next transmission
    }
}

TEST(ScrollBar2Change, SharpnessThresholdFromTheSoftSide)
{
    struct Case {
        uint16_t position, threshold;
    };
    // The threshold is twice the distance below 1000: position 500 gives 2 x 500 = 1000. From 1000
    // upwards it stays 0; without that limit, 1001 would give -2, which an unsigned threshold
    // cannot hold.
    const Case cases[]
        = { { 0, 2000 }, { 1, 1998 }, { 500, 1000 }, { 1000, 0 }, { 1001, 0 }, { 2000, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        TestEngine e;
        ScrollBar2Change(e.Ctx, c.position);
        EXPECT_EQ(e.Dsp.Sharpness, std::vector<uint16_t> { c.threshold });
        // What is stored is the slider's position, not the threshold, from which positions above
        // 1000 could not be recovered.
        EXPECT_EQ(e.Settings.Sharpness, c.position);
    }
}

TEST(FilterChecks, SetOrClearTheirBitAndStoreTheFlags)
{
    TestEngine e;
    // One bit is set beforehand, so that the next check shows a click adding its own bit without
    // losing the other.
    e.Dsp.FilterFlags = kDspAutoSoften;
    WindowFilterClick(e.Ctx, true);
    EXPECT_EQ(e.Dsp.FilterFlags, kDspAutoSoften | kDspWidthNoise);
    EXPECT_EQ(e.Settings.DspFlags, kDspAutoSoften | kDspWidthNoise);
    AutoSharpClick(e.Ctx, false);
    EXPECT_EQ(e.Settings.DspFlags, kDspWidthNoise);
    WindowFilterClick(e.Ctx, false);
    EXPECT_EQ(e.Settings.DspFlags, 0);
    AutoSharpClick(e.Ctx, true);
    EXPECT_EQ(e.Settings.DspFlags, kDspAutoSoften);
}

TEST(MainPageControls, SyncLockSquelchAndLineCount)
{
    TestEngine e;
    EXPECT_TRUE(CheckBox1Click(e.State));
    EXPECT_TRUE(e.State.SyncLock);
    // Entering the box only reports the state: the click after it still finds the lock on and
    // turns it off.
    EXPECT_TRUE(CheckBox1Enter(e.State));
    EXPECT_FALSE(CheckBox1Click(e.State));

    SencebarChange(e.Ctx, 300);
    EXPECT_EQ(e.Settings.Squelch, 300);
    EXPECT_EQ(e.State.VideoNeeded, 702);
    EXPECT_EQ(e.State.SyncTicksNeeded, 468);

    LineCapatableClick(e.Ctx, true);
    EXPECT_EQ(e.Settings.StandardLineCount, 1);
    EXPECT_EQ(e.State.LineOffset, 0); // takes effect at the next mode selection
    // The stored line count is read when a mode is selected, which is why the offset moves from 0
    // to 16 only here.
    ASSERT_TRUE(SelectMode(e.Ctx, 15));
    EXPECT_EQ(e.State.LineOffset, 16);
}

// Item 0 of the list is a header, so item 8 is mode row 7. ModeIndex keeps the item number and is
// therefore one above CurrentMode.
TEST(ModesBoxClick, SelectsTheItemsMode)
{
    TestEngine e;
    ModesBoxClick(e.Ctx, 8, ModeListText(8));
    EXPECT_EQ(e.State.CurrentMode, 7);
    EXPECT_EQ(e.Settings.ModeIndex, 8);
    EXPECT_EQ(e.State.Panel.ModeBoxText, " M1-S");
    EXPECT_EQ(e.State.Panel.ModesBoxItem, 8);
    EXPECT_FALSE(e.State.SyncSearch);
}

TEST(ModesBoxClick, PlaceholderGoesBackToTheModeInForce)
{
    TestEngine e;
    ModesBoxClick(e.Ctx, 8, ModeListText(8));
    // An unchanged count shows that the pixel timer was not set again: the list goes back to item
    // 8 without a new mode selection.
    const auto pixelTimes = e.Dsp.PixelTimes.size();
    ModesBoxClick(e.Ctx, 12, ModeListText(12)); // "*****"
    EXPECT_EQ(e.State.CurrentMode, 7);
    EXPECT_EQ(e.Settings.ModeIndex, 8);
    EXPECT_EQ(e.State.Panel.ModesBoxItem, 8);
    EXPECT_EQ(e.State.Panel.ModeBoxText, " M1-S");
    EXPECT_EQ(e.Dsp.PixelTimes.size(), pixelTimes);
    EXPECT_TRUE(e.Ui.Messages.empty());
}

// Two clicks that select nothing: the header item is passed over in silence, while an empty text
// earns a beep. Neither changes the mode.
TEST(ModesBoxClick, HeaderItemAndEmptyText)
{
    TestEngine e;
    ModesBoxClick(e.Ctx, 0, ModeListText(0));
    EXPECT_EQ(e.State.CurrentMode, 0);
    EXPECT_EQ(e.Ui.Beeps, 0u);
    EXPECT_EQ(e.Settings.ModeIndex, 1); // untouched

    ModesBoxClick(e.Ctx, 5, "");
    EXPECT_EQ(e.Ui.Beeps, 1u);
    EXPECT_EQ(e.State.CurrentMode, 0);
}

TEST(ModesBoxClick, WhileReceivingTheNextSyncIsSought)
{
    TestEngine e;
    e.State.Receiving = true;
    e.State.RxRow = 40;
    ModesBoxClick(e.Ctx, 1, ModeListText(1));
    EXPECT_TRUE(e.State.SyncSearch);
    EXPECT_EQ(e.State.SyncCount, 0);
    // The search is still on from the click before, so this also shows that choosing a mode
    // without sync turns it off; otherwise the receiver would wait for a pulse that never comes.
    ModesBoxClick(e.Ctx, 15, ModeListText(15)); // AVT90-S has no sync
    EXPECT_FALSE(e.State.SyncSearch);
}

} // namespace
} // namespace tolvex
