#pragma once
// Which change each index handle with guarded keys belongs to, so the
// commit of such an index reports its failure to that change.
#include <cstdint>

namespace qiv {

class CatalogChange;

void GuardIndex(CatalogChange& change, int16_t handle);
// The change an index handle's keys were written under (nullptr: none);
// the handle is forgotten.
CatalogChange* TakeIndexGuard(int16_t handle);
void ForgetGuardedIndexes(const CatalogChange* change);

}  // namespace qiv
