/* r7f: the application framework, every module in one include. */
#ifndef R7F_H
#define R7F_H

#include "r7f/core.h"
#include "r7f/view.h"
#include "r7f/display.h"
#include "r7f/achievements.h"
#include "r7f/animation.h"
#include "r7f/async_loader.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/ending.h"
#include "r7f/file.h"
#include "r7f/font.h"
#include "r7f/gui.h"
#include "r7f/input.h"
#include "r7f/keyboard.h"
#include "r7f/menu.h"
#include "r7f/mouse.h"
#include "r7f/music.h"
#include "r7f/log.h"
#include "r7f/path.h"
#include "r7f/platform.h"
#include "r7f/resource.h"
#include "r7f/rng.h"
#include "r7f/sound.h"
#include "r7f/touch.h"
#include "r7f/utf8.h"

#endif
