#include "dialogs/RecoveryDialogs.h"
