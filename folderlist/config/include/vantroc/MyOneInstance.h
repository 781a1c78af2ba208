#pragma once
// One configuration program per user. Call once at program start, after
// the application's name is set and before any form is created.

// When another copy runs, asks it to come forward and ends this process at
// once (exit code 0); otherwise this copy becomes the one that answers
// later starts, and the call returns. Two copies started together: the
// first to listen wins, the other never ends without a copy running.
void CheckOneInstance();

// What the running copy does when a later start asks it to come forward:
// its modal dialog, else its active or first visible window, is restored
// when minimised, raised and activated.
void BringInstanceForward();
