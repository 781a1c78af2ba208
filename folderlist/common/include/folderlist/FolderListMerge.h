#pragma once
// The three-way merge of a save: the list as this writer loaded it (base),
// as it saves it (ours, the later save) and as the store holds it now
// (theirs: what other windows and the shell extension saved meanwhile).
//
// Items and who wins:
//  - A group is one item from base to both sides, whatever it is renamed
//    to (each side's renames say which name it had in base). Its name, or
//    its deletion, is taken from the side that changed it; when both
//    changed it differently, ours.
//  - A folder entry is a path in a group (or the root). An entry is there
//    when the side that changed its presence has it; when neither did, as
//    in base. A move is an entry gone from one group and one added to
//    another; when both sides removed a base entry of a path (deleted or
//    moved it), the entries theirs added for that path and ours did not are
//    dropped: ours decides where the folder ends up.
//  - A group deleted by one side keeps, made again under the other side's
//    name, the folders the other side added to it: an addition is never
//    lost.
//  - Order within a group: ours' order when ours reordered the folders it
//    kept from base or theirs did not, else theirs'; then the folders that
//    order lacks, ours' first, then theirs', each in its side's order.
//  - Two resulting groups whose names are one key (differing in case at
//    most) become one: the first in ours' order keeps its name, the other's
//    folders are appended.
// Every place where ours overrode a change of theirs, or a deleted group
// came back, is named in conflicts.
#include "folderlist/FolderListTree.h"

#include <string>
#include <utility>
#include <vector>

namespace folderlist {

// A group's name in base and the name one side gave it.
using GroupRenames = std::vector<std::pair<std::string, std::string>>;

struct MergeResult {
  FolderList list;                     // groups in ours' order, then theirs' new ones
  std::vector<std::string> conflicts;  // group names and folder paths, in that order
  GroupRenames renamedFromTheirs;      // theirs' name -> the merged name
};

MergeResult MergeFolderLists(const FolderList& base, const FolderList& ours, const GroupRenames& ourRenames,
                             const FolderList& theirs, const GroupRenames& theirRenames);

}  // namespace folderlist
