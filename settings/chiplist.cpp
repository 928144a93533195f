#include "settings/chiplist.h"

ChipListRecord ChipList;
