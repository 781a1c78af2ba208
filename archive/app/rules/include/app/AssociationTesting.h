#pragma once
// For tests: makes a registry write of the association procedures
// (app/Association.h) fail, so a test can show what each failure leaves.

namespace arvok {

// The n-th following registry write of these procedures (from 0) is
// refused; -1 turns that off.
void FailAssociationWriteAt(int n);

}  // namespace arvok
