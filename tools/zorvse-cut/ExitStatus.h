// Exit statuses shared by the subcommands (each documents in its --help
// which of them it uses), and the words a box cut's two warnings are told
// with, so that `box` and `session` say them alike.
#pragma once

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;   // unreadable input, unwritable output, a cut without result
constexpr int kExitUsage = 2;     // a bad command line, rectangle or script
constexpr int kExitNoObject = 3;  // a box cut found no object inside its box
constexpr int kExitCancelled = 130;  // stopped with Ctrl+C (128 + SIGINT, as shells report it)

constexpr const char* kNoObjectMessage = "no object found inside the box";
constexpr const char* kWholePictureMessage =
    "the box covers the whole picture: draw it around the object";
