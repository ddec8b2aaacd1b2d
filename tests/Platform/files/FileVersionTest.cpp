// Knowing whether a file changed since it was read: every change is seen by the next look, also
// one within the same tick of the clock that keeps size and times, and a look at an unchanged
// file reads nothing new.

#include "Platform/files/FileVersion.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TLook = TFileVersion::TLook;

} // namespace

TEST(FileVersion, EveryChangeIsSeenByTheNextLook)
{
    struct Case {
        const char* What;
        std::function<void(const TempDir& dir, const std::string& name)> Change;
        TLook Expected;
        TLook Later;       // when the change comes after the file's times grew old
        const char* Bytes; // read by a look that answers Changed
    };
    const std::vector<Case> cases = {
        {"rewritten in place with as many bytes", [](const TempDir& dir, const std::string&) { dir.Write("f.ini", "k=2"); },
         TLook::Changed, TLook::Changed, "k=2"},
        {"rewritten with the same bytes", [](const TempDir& dir, const std::string&) { dir.Write("f.ini", "k=1"); },
         // Only a comparison tells; once the times are old, the new times make it a re-read.
         TLook::Unchanged, TLook::Changed, "k=1"},
        {"replaced by another file",
         [](const TempDir& dir, const std::string& name) {
             dir.Write("g.ini", "k=3");
             std::rename(dir.File("g.ini").c_str(), name.c_str());
         },
         TLook::Changed, TLook::Changed, "k=3"},
        {"emptied", [](const TempDir& dir, const std::string&) { dir.Write("f.ini", ""); }, TLook::Changed, TLook::Changed, ""},
        {"deleted", [](const TempDir&, const std::string& name) { std::remove(name.c_str()); }, TLook::Changed,
         TLook::Changed, ""},
        {"a folder in its place",
         [](const TempDir& dir, const std::string& name) {
             std::remove(name.c_str());
             dir.Write("f.ini/inside", "x");
         },
         TLook::Unreadable, TLook::Unreadable, ""},
    };
    for (const bool settled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (settled ? ", after the file's times grew old" : ", at once"));
            TempDir dir;
            const std::string name = dir.Write("f.ini", "k=1");
            TFileVersion version;
            std::string bytes;
            ASSERT_EQ(version.Look(name, bytes), TLook::Changed);
            EXPECT_EQ(bytes, "k=1");
            if (settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                ASSERT_EQ(version.Look(name, bytes), TLook::Unchanged);
            }
            c.Change(dir, name);
            bytes = "untouched";
            const TLook expected = settled ? c.Later : c.Expected;
            EXPECT_EQ(version.Look(name, bytes), expected);
            if (expected == TLook::Changed) {
                EXPECT_EQ(bytes, c.Bytes);
            }
            EXPECT_NE(version.Look(name, bytes), TLook::Changed) << "a second look finds nothing new";
        }
    }
}

TEST(FileVersion, AMissingFileReadsAsEmptyUntilItIsMade)
{
    TempDir dir;
    const std::string name = dir.File("later.ini");
    TFileVersion version;
    std::string bytes = "x";
    EXPECT_EQ(version.Look(name, bytes), TLook::Changed);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(version.Look(name, bytes), TLook::Unchanged);
    dir.Write("later.ini", "now");
    EXPECT_EQ(version.Look(name, bytes), TLook::Changed);
    EXPECT_EQ(bytes, "now");
    EXPECT_EQ(version.Look(dir.File("no/folder/x.ini"), bytes), TLook::Changed) << "a missing folder is no error";
}

// The caller's own bytes are given as a copy, or handed over (the version hands back room for
// the caller's next bytes); either way they are what a later look compares against.
TEST(FileVersion, WhatTheCallerWroteItselfNeedsNoRead)
{
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "copied");
        TempDir dir;
        const std::string name = dir.Write("f.ini", "k=1");
        TFileVersion version;
        std::string bytes;
        version.Look(name, bytes);
        dir.Write("f.ini", "k=9");
        if (handedOver) {
            std::string written = "k=9";
            bytes = version.Accept(name, std::move(written));
        } else {
            version.Accept(name, "k=9");
        }
        EXPECT_EQ(version.Look(name, bytes), TLook::Unchanged);

        // Someone else's write right after the caller's is still seen.
        dir.Write("f.ini", "k=8");
        EXPECT_EQ(version.Look(name, bytes), TLook::Changed);
        EXPECT_EQ(bytes, "k=8");

        if (handedOver)
            version.Forget(bytes);
        else
            version.Forget();
        EXPECT_EQ(version.Look(name, bytes), TLook::Changed);
        EXPECT_EQ(bytes, "k=8");
    }
}

// While the file's times are recent a look compares the bytes as it reads them, piece by
// piece, against what it keeps: a difference in any piece, or a file cut short or grown, is a
// change and the whole new content is read.
TEST(FileVersion, AChangeAnywhereInALargeFileIsSeen)
{
    std::string original(300001, ' ');
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<char>('a' + i * 7 % 26);
    const size_t piece = 65536;
    const auto changedAt = [&](size_t at) {
        std::string text = original;
        text[at] = '#';
        return text;
    };
    struct Case {
        const char* What;
        std::string Bytes;
    };
    const std::vector<Case> cases = {
        {"the first byte", changedAt(0)},
        {"the last byte of a piece", changedAt(piece - 1)},
        {"the first byte of a later piece", changedAt(3 * piece)},
        {"the last byte", changedAt(original.size() - 1)},
        {"cut short by one byte", original.substr(0, original.size() - 1)},
        {"cut at the end of a piece", original.substr(0, 2 * piece)},
        {"one byte more", original + "x"},
        {"a piece more", original + original.substr(0, piece)},
        {"emptied", ""},
    };
    for (const bool ownWrite : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (ownWrite ? ", after the caller's own write" : ", after a read"));
            TempDir dir;
            const auto written = std::chrono::steady_clock::now();
            const std::string name = dir.Write("f.ini", original);
            TFileVersion version;
            std::string bytes;
            ASSERT_EQ(version.Look(name, bytes), TLook::Changed);
            if (ownWrite) {
                std::string own = original;
                bytes = version.Accept(name, std::move(own));
            }
            dir.Write("f.ini", original);
            const TLook again = version.Look(name, bytes);
            // why: the bytes are kept, and the same bytes read as unchanged, only while the first
            // stamp is recent (a tenth of a second here); a loaded machine can take longer.
            if (std::chrono::steady_clock::now() - written < std::chrono::milliseconds(100))
                EXPECT_EQ(again, TLook::Unchanged) << "the same bytes again";
            else
                EXPECT_TRUE(again == TLook::Unchanged || bytes == original) << "the same bytes again";
            dir.Write("f.ini", c.Bytes);
            bytes = "untouched";
            ASSERT_EQ(version.Look(name, bytes), TLook::Changed);
            EXPECT_TRUE(bytes == c.Bytes) << "read " << bytes.size() << " bytes of " << c.Bytes.size();
            EXPECT_NE(version.Look(name, bytes), TLook::Changed) << "a second look finds nothing new";
        }
    }
}
