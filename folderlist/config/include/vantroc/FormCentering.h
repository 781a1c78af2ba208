#pragma once
// The configuration program places its forms with the platform's helper.
#include "platform/FormPlacement.h"

using plat::CenteredOn;
using plat::CenteredOnScreen;
using plat::FormPlace;
