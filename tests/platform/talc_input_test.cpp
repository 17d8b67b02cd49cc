// The event ring, key names both ways, aliases, and the devices over SDL's virtual
// joysticks and the mouse's buffer (no display needed).
#include "platform/talc_input.h"
#include "platform/talc_window_internal.h"

#include "platform/host/host_clock.h"
#include "platform/host/host_input.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- the ring ---------------------------------------------------------------------

TEST(EventRing, HoldsTwoHundredFiftySixAndDropsTheNext)
{
    TalcEventQueue q = {};
    // Each event is one microsecond later than the one before, so time order and arrival order
    // agree, and the loop below can expect the codes back in the order they went in.
    for (int i = 0; i < TALC_EVENT_RING_SIZE; i++)
        ASSERT_EQ(talc_event_ring_put(&q, 0x1000 + i, 1, 10, i), 1);
    // The put into a full ring returns 0 and must leave what is stored alone: 0x7777 may not show
    // up among the codes taken below, not even in place of the oldest one.
    EXPECT_EQ(talc_event_ring_put(&q, 0x7777, 1, 20, 0), 0);
    TalcEvent e;
    for (int i = 0; i < TALC_EVENT_RING_SIZE; i++) {
        // Null for both time pointers sets no due time, so the take hands out the earliest event
        // whatever its stamp.
        ASSERT_EQ(talc_event_ring_take(&q, &e, nullptr, nullptr), 1);
        EXPECT_EQ(e.code, 0x1000 + i);
    }
    EXPECT_EQ(talc_event_ring_take(&q, &e, nullptr, nullptr), 0);
}

TEST(EventRing, TakesInTimeOrderAndEqualTimesInArrivalOrderAcrossTheWrap)
{
    TalcEventQueue q = {};
    TalcEvent e;
    // Move the head near the end of the arrays so the ordering has to cross the wrap.
    for (int i = 0; i < 250; i++) {
        // Each put and take leaves the ring empty but moves the head on by one. With 256 slots the
        // head ends at 250, so the eight events below fill slots 250 to 255 and then 0 and 1.
        talc_event_ring_put(&q, 1, 1, 0, 0);
        talc_event_ring_take(&q, &e, nullptr, nullptr);
    }
    // The codes number the events in arrival order, which is what tells equal times apart in the
    // expected list.
    struct In { int code; long s, us; int pressed; } in[] = {
        { 1, 5, 0, 1 }, { 2, 3, 0, 0 }, { 3, 4, 500, 1 }, { 4, 3, 0, 1 }, { 5, 2, 999999, 1 },
        { 6, 4, 500, 0 }, { 7, 3, 0, 1 }, { 8, 9, 0, 1 },
    };
    for (const In& i : in)
        talc_event_ring_put(&q, i.code, i.pressed, i.s, i.us);
    // Sorted by time: 5 at 2.999999 s, then 2, 4 and 7 at 3 s in arrival order, 3 and 6 at 4.0005
    // s, 1 at 5 s and 8 at 9 s. Event 5 also shows that seconds are compared before microseconds.
    const int want[] = { 5, 2, 4, 7, 3, 6, 1, 8 };
    for (int code : want) {
        ASSERT_EQ(talc_event_ring_take(&q, &e, nullptr, nullptr), 1);
        EXPECT_EQ(e.code, code);
        // The pressed flag has to travel with its code when events are taken out of arrival order.
        // The codes are unique, so just one row matches.
        for (const In& i : in) {
            if (i.code == code) {
                EXPECT_EQ(e.pressed, i.pressed) << code;
            }
        }
    }
}

TEST(EventRing, TakesOnlyWhatIsDue)
{
    TalcEventQueue q = {};
    talc_event_ring_put(&q, 0x101C, 0, 10, 500);
    TalcEvent e;
    // The due time is one microsecond before the event, so the take returns 0 and the event stays
    // in the ring. At 500 the two are equal, and that already counts as due.
    long s = 10, us = 499;
    EXPECT_EQ(talc_event_ring_take(&q, &e, &s, &us), 0);
    EXPECT_EQ(q.count, 1);
    us = 500;
    ASSERT_EQ(talc_event_ring_take(&q, &e, &s, &us), 1);
    EXPECT_EQ(e.code, 0x101C); // the released bit is not part of the code
    EXPECT_EQ(e.pressed, 0);
}

// ---- names ------------------------------------------------------------------------

class KeyNames : public ::testing::Test {
protected:
    // No devices are opened in this fixture, so the names are looked up from the window record and
    // the key aliases alone.
    void SetUp() override
    {
        w = talc_window_record_new("names", 0, 0, 0);
        ASSERT_TRUE(w && talc_window_record_locks(w));
        talc_window_key_aliases();
    }
    void TearDown() override { talc_window_record_free(w); }
    TalcWindow* w = nullptr;
};

TEST_F(KeyNames, NamesAndCodesBothWays)
{
    // Each row is a name as someone may write it, the code it must give, and the one name shown
    // for that code. Several spellings may lead to one code, but the way back gives a single form:
    // "0x1c" comes back as "Enter".
    struct Case { const char* name; int code; const char* shown; } cases[] = {
        { "up", 0x1148, "Up" },                 // loose: case
        { "keypad enter", 0x111C, "Keypad Enter" },
        { "esc", 0x1001, "Esc" },
        { "left_ctrl", 0x101D, "Left Ctrl" },   // loose: '_' is a blank
        { "Left\tCtrl", 0x101D, "Left Ctrl" },
        { "0x1c", 0x101C, "Enter" },
        { "0x7f", 0x107F, "0x7f" },             // no name at all: the hex form
        { "cursor-left", TALC_CODE_MOUSE_LEFT, "Mouse Left" },
        { "Close", TALC_CODE_CLOSE, "Close" },
        { "Space", 0x1039, "Space" },
        { " ", 0x1039, "Space" },                // the second row for 0x39 is never shown
        { "M", 0x1032, "M" },
        { "N", 0x1031, "N" },
        { "Left Alt", 0x1038, "Left Alt" },     // the system's name for a key without a row
        { "Right Alt", 0x1138, "Right Alt" },
        { "Keypad .", 0x1053, "Keypad ." },
    };
    for (const Case& c : cases) {
        int code = 0;
        ASSERT_EQ(talc_key_code(w, &code, c.name), 1) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        const char* shown = talc_key_name(w, c.code);
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_STREQ(shown, c.shown);
    }
    // A near miss is refused, not matched by its beginning: "Upp" is not "Up". "0x200" is one past
    // the last key number, since a hex name stands for 0x1000 plus its value and the codes end at
    // 0x11FF.
    const char* unknown[] = { "0x200", "Upp", "", "Nobody.key[0]", "Nobody button 1", "Mouse Leftt" };
    for (const char* name : unknown) {
        int code = -5;
        EXPECT_EQ(talc_key_code(w, &code, name), 0) << name;
    }
    // The hex form is a fallback only inside the key range. 'A' is 0x41, below 0x1000, and 0x3000
    // lies above the range, so both give null and a caller has to check for it.
    EXPECT_EQ(talc_key_name(w, 'A'), nullptr);
    EXPECT_EQ(talc_key_name(w, 0x3000), nullptr);
}

TEST_F(KeyNames, EveryKeyCodeHasANameThatLeadsBackToIt)
{
    // These are the 512 codes from 0x1000 to 0x11FF, with or without a name of their own. As each
    // name must lead back to its own code, no two codes can share one.
    for (int code = 0x1000; code <= 0x11FF; code++) {
        const char* name = talc_key_name(w, code);
        ASSERT_NE(name, nullptr) << std::hex << code;
        // This compares pointers, not text: a second call must return the very same string, so a
        // caller may hold on to it.
        EXPECT_EQ(talc_key_name(w, code), name); // kept for the run
        int back = 0;
        ASSERT_EQ(talc_key_code(w, &back, name), 1) << name;
        EXPECT_EQ(back, code) << name;
    }
}

TEST(KeyAliases, ASecondAliasIsLoggedAndIgnored)
{
    talc_alias_add("test-first", "F1");
    talc_alias_add("test-first", "F2");
    // The first target stays in force; the later one only leaves a line in the log.
    EXPECT_STREQ(talc_alias_target("test-first"), "F1");
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Second alias for 'test-first' ('F2') ignored\n"),
              std::string::npos);
    EXPECT_EQ(talc_alias_target("test-none"), nullptr);
}

TEST(Intern, KeepsOneCopyPerText)
{
    // Two strings with the same text sit at different addresses, so equal results show that the
    // lookup goes by content and not by pointer.
    std::string a = "intern me", b = "intern me";
    const char* x = talc_intern(a.c_str());
    EXPECT_EQ(talc_intern(b.c_str()), x);
    EXPECT_NE(talc_intern("intern you"), x);
    // Checked after another text went in, so the first copy must have stayed intact.
    EXPECT_STREQ(x, "intern me");
}

// ---- devices ----------------------------------------------------------------------

class Devices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No display is needed; with one named, SDL's D-Bus session would find it and
        // keep allocations LeakSanitizer reports.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The joysticks must be attached before talc_input_devices_open, whose roll call finds
        // them. Both carry the same name on purpose, so nothing can tell them apart by it.
        pad1 = host_joystick_attach_virtual("Gamepad", 2, 4);
        pad2 = host_joystick_attach_virtual("Gamepad", 2, 4);
        ASSERT_GT(pad1, 0);
        ASSERT_GT(pad2, 0);
        w = talc_window_record_new("devices", 0, 0, 0);
        ASSERT_TRUE(w && talc_window_record_locks(w));
        talc_input_devices_open(w);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, and w is still null if attaching a
        // joystick did. The devices go before the record they hang on, and the virtual joysticks
        // last, once nothing has them open.
        if (w) {
            talc_input_devices_destroy(w);
            talc_window_record_free(w);
        }
        host_joystick_detach_all_virtual();
    }
    TalcDevice* device(const char* name) { return talc_device_find(w, name); }
    // Takes events until none is left, which also polls the devices. The two zeros stand in for
    // the time, which talc_event_next does not hand out.
    std::vector<TalcEvent> events()
    {
        std::vector<TalcEvent> v;
        int code, pressed;
        while (talc_event_next(w, &code, &pressed))
            v.push_back({ code, pressed, 0, 0 });
        return v;
    }
    int pad1 = -1, pad2 = -1;
    TalcWindow* w = nullptr;
};

TEST_F(Devices, RollCallNamesJoysticksAndListsTheirAbsoluteAxes)
{
    ASSERT_NE(device("Mouse"), nullptr);
    ASSERT_NE(device("cursor"), nullptr);
    TalcDevice* j1 = device("Joystick1");
    TalcDevice* j2 = device("Joystick2");
    ASSERT_NE(j1, nullptr);
    ASSERT_NE(j2, nullptr);
    EXPECT_EQ(w->devices, device("cursor")); // added last, so first on the list
    EXPECT_EQ(j1->axis_count, 2);
    EXPECT_EQ(j1->button_count, 4);
    EXPECT_NE(j1->code_base, j2->code_base);
    std::vector<std::string> names;
    // The list of names ends with a null pointer; there is no separate count.
    for (const char* const* n = talc_window_axis_names(w); *n; n++)
        names.push_back(*n);
    for (const char* want : { "Joystick1 axis 0", "Joystick1 axis 1", "Joystick2 axis 0", "Joystick2 axis 1" })
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    for (const std::string& n : names)
        EXPECT_EQ(n.find("Mouse"), std::string::npos) << "relative axes are not listed";
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Joystick 1 (Gamepad)\n"), std::string::npos);

    // The cursor device's aliases came with the roll call; a second one is refused.
    talc_alias_add("cursor-x", "Joystick1.axis[0]");
    EXPECT_STREQ(talc_alias_target("cursor-x"), "cursor.axis[0]");
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Second alias for 'cursor-x' ('Joystick1.axis[0]') ignored\n"),
              std::string::npos);
}

TEST(DeviceCodeBase, ATakenTopBaseWrapsPastZeroToTheFirst)
{
    // "U?U@U" sums to 0x7FFF: its base is the highest there is.
    TalcWindow* w = talc_window_record_new("bases", 0, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(talc_device_code_base(w, "U?U@U"), 0x7FFF0000);
    TalcDevice top = {};
    top.code_base = 0x7FFF0000;
    // The device is linked in by hand as the whole list, which is enough to make its base count as
    // taken.
    w->devices = &top;
    EXPECT_EQ(talc_device_code_base(w, "U?U@U"), 0x10000); // 0 is never a base
    // top lives on the stack, so it has to come off the list before the record is freed.
    w->devices = nullptr;
    talc_window_record_free(w);
}

TEST_F(Devices, TwoDevicesOfOneNameGetASuffixAndTheirOwnCodeBase)
{
    // The fixture has already opened both pads as Joystick1 and Joystick2; here they are set up
    // again under other names. "Game pad" and "Gamepad" end up as the same name, so the second
    // device gets "#2".
    ASSERT_EQ(talc_device_setup(w, pad1, "Game pad", "Gamepad"), 1);
    ASSERT_EQ(talc_device_setup(w, pad2, "Gamepad", "Gamepad"), 1);
    TalcDevice* a = device("Gamepad");
    TalcDevice* b = device("Gamepad#2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->code_base, b->code_base);
    EXPECT_NE(a->code_base, 0);
    // The low 16 bits of a base stay clear to hold the button index, which is why code and index
    // can be joined with a plain OR.
    EXPECT_EQ(a->code_base & 0xFFFF, 0);

    // A named button is polled when the ring runs dry and comes out as base | index.
    int code = 0;
    ASSERT_EQ(talc_key_code(w, &code, "Gamepad#2.key[1]"), 1);
    EXPECT_EQ(code, b->code_base | 1);
    EXPECT_STREQ(talc_key_name(w, code), "Gamepad#2 button 1");
    int same = 0;
    ASSERT_EQ(talc_key_code(w, &same, "Gamepad#2 button 1"), 1);
    EXPECT_EQ(same, code);
    EXPECT_EQ(talc_key_code(w, &same, "Gamepad#2.key[4]"), 0); // only 4 buttons
    EXPECT_EQ(talc_key_code(w, &same, "Gamepad#2.key[256]"), 0);

    // The arguments after the pad are axis, button and value, with -1 for the one left alone. The
    // same pad is also open as Joystick2, but no button was named there, so exactly one event is
    // expected.
    ASSERT_TRUE(host_joystick_set_virtual(pad2, -1, 1, 1));
    std::vector<TalcEvent> v = events();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].code, code);
    EXPECT_EQ(v[0].pressed, 1);
    EXPECT_TRUE(events().empty()); // no change, no event
    ASSERT_TRUE(host_joystick_set_virtual(pad2, -1, 1, 0));
    v = events();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].pressed, 0);
}

TEST_F(Devices, AxisNamesInBothFormsOpenTheSameScaledAxis)
{
    TalcAxis* a = talc_axis_open(w, "Joystick1 axis 0");
    TalcAxis* b = talc_axis_open(w, "Joystick1.axis[0]");
    TalcAxis* alias = talc_axis_open(w, "joystick-a-x");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(a->device, b->device);
    EXPECT_EQ(a->index, b->index);
    EXPECT_EQ(alias->device, a->device);
    // Each successful open counts once on the device, also when the same axis is opened again or
    // through an alias.
    EXPECT_EQ(a->device->open_axis_count, 3);
    // The pad has axes 0 and 1, so -1 and 2 are the nearest indexes outside. A refused open must
    // not count, or the total would not be back at 0 after the three closes.
    EXPECT_EQ(talc_axis_open(w, "Joystick1.axis[-1]"), nullptr);
    EXPECT_EQ(talc_axis_open(w, "Joystick1.axis[2]"), nullptr);
    EXPECT_EQ(talc_axis_open(w, "Joystick9.axis[0]"), nullptr);

    // The scaled range is symmetric: raw -32768 comes out as -0x7FFF, not one lower. Reading a
    // does not use the value up, so b sees the same one.
    struct Case { int raw, want; } cases[] = { { 32767, 0x7FFF }, { -32768, -0x7FFF }, { 0, 0 } };
    for (const Case& c : cases) {
        ASSERT_TRUE(host_joystick_set_virtual(pad1, 0, -1, c.raw));
        EXPECT_EQ(talc_axis_read(a), c.want) << c.raw;
        EXPECT_EQ(talc_axis_read(b), c.want) << c.raw;
    }
    talc_axis_close(a);
    talc_axis_close(b);
    EXPECT_EQ(alias->device->open_axis_count, 1);
    talc_axis_close(alias);
    EXPECT_EQ(device("Joystick1")->open_axis_count, 0);
}

TEST_F(Devices, RelativeAxisReturnsItsMotionOnce)
{
    TalcAxis* x = talc_axis_open(w, "mouse-x");
    TalcAxis* y = talc_axis_open(w, "Mouse.axis[1]");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    uint64_t now = host_time_ms();
    // A record holds an offset, a value and a time. Offset 0 is motion along x and 4 along y, so x
    // adds up to 5 + 7 = 12 and y to -3.
    HostDeviceRecord r[] = { { 0, 5, now }, { 0, 7, now }, { 4, -3, now } };
    for (const HostDeviceRecord& rec : r)
        host_mouse_inject_record(&rec);
    EXPECT_EQ(talc_axis_read(x), 12);
    EXPECT_EQ(talc_axis_read(x), 0);
    // x was read twice before this, so reading one axis must keep the motion that arrived for the
    // other.
    EXPECT_EQ(talc_axis_read(y), -3);
    EXPECT_EQ(talc_axis_read(y), 0);
    talc_axis_close(x);
    talc_axis_close(y);
}

TEST_F(Devices, ClicksAmongMoreMotionThanTheBufferHoldsAreKept)
{
    // A fast mouse moves many times between two polls; the buffer must still have room
    // for the buttons, or a release is lost and the button stays down.
    int left = 0;
    // Looking the button up by name is what gets it reported, so this comes before any record is
    // put in.
    ASSERT_EQ(talc_key_code(w, &left, "mouse-left"), 1);
    TalcAxis* x = talc_axis_open(w, "mouse-x");
    TalcAxis* y = talc_axis_open(w, "mouse-y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    uint64_t now = host_time_ms();
    HostDeviceRecord press = { 12, 0x80, now }, release = { 12, 0, now + 1 };
    for (int i = 0; i < 30; i++) {
        HostDeviceRecord dx = { 0, 2, now }, dy = { 4, -1, now };
        host_mouse_inject_record(&dx);
        host_mouse_inject_record(&dy);
        // The press follows 21 pairs of motion records and the release comes after all 30, so the
        // buffer is offered 62 records with the clicks in the middle and at the very end.
        if (i == 20)
            host_mouse_inject_record(&press);
    }
    host_mouse_inject_record(&release);
    std::vector<TalcEvent> v = events();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].code, left);
    EXPECT_EQ(v[0].pressed, 1);
    EXPECT_EQ(v[1].code, left);
    EXPECT_EQ(v[1].pressed, 0);
    // 30 moves of 2 make 60, and 30 of -1 make -30. The events were fetched first, so motion met
    // while looking for clicks has to be kept for the axis reads.
    EXPECT_EQ(talc_axis_read(x), 60); // no motion is lost either
    EXPECT_EQ(talc_axis_read(y), -30);
    talc_axis_close(x);
    talc_axis_close(y);
}

TEST_F(Devices, ABufferedRecordFromTheFutureIsClampedToNow)
{
    int code = 0;
    ASSERT_EQ(talc_key_code(w, &code, "mouse-left"), 1);
    TalcDevice* mouse = device("Mouse");
    EXPECT_EQ(code, mouse->code_base | 0);
    // The stamp lies a minute ahead. Taken as it is, the press would not be due at the limit of
    // one second from now used below, so getting it shows that its time was pulled back.
    HostDeviceRecord press = { 12, 0x80, host_time_ms() + 60000 };
    host_mouse_inject_record(&press);
    long s, us;
    talc_time_now(&s, &us);
    s += 1; // well before the record's own stamp
    int got = 0, pressed = 0;
    ASSERT_EQ(talc_event_next_until(w, &got, &pressed, s, us), 1);
    EXPECT_EQ(got, code);
    EXPECT_EQ(pressed, 1);

    // Later records are shifted by the same adjustment, so they are not in the future either.
    HostDeviceRecord release = { 12, 0, host_time_ms() + 60000 + 20 };
    host_mouse_inject_record(&release);
    // The limit is still the one set before the press. Shifted back by about a minute, the release
    // lands some 20 ms after the press, well inside that second.
    ASSERT_EQ(talc_event_next_until(w, &got, &pressed, s, us), 1);
    EXPECT_EQ(pressed, 0);

    // With a due time before every queued event nothing is taken.
    talc_event_queue(w, 0x1010, 1, s + 100, 0);
    EXPECT_EQ(talc_event_next_until(w, &got, &pressed, s, us), 0);

    // The adjustment is logged when the devices are destroyed, so the log is read only afterwards.
    // TearDown makes the same call again, so it must bear being repeated on one window.
    talc_input_devices_destroy(w);
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Timestamp adjustment was "), std::string::npos);
}
