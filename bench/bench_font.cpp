// Glyph-sheet generation of each font the game loads, at resource scales 1 and 2:
// the earlier cell-by-cell generation, the batched one with its outline passes drawn
// by the renderer and the batched one with them computed on the processor (what
// generate_font does) side by side. Needs a display (the sheets are video bitmaps)
// and skips itself without one.
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/font_internal.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

typedef R7F_SHEET_FONT *(*BENCH_GENERATOR)(const char *source, int size, float size_multiplier, float outline,
                                            ALLEGRO_COLOR outline_color);

/* The game's fonts: the description (plain, or outlined by 1.5 source pixels)
   and the pixel size, each once. */
struct BENCH_FONT
{
    const char *name;
    float outline;
    int size;
};

const BENCH_FONT bench_fonts[] = {{"teen", 0.0f, 24},         {"teen_outline", 1.5f, 24}, {"teen", 0.0f, 14},
                                  {"teen_outline", 1.5f, 14}, {"teen", 0.0f, 40},         {"teen_outline", 1.5f, 40},
                                  {"teen", 0.0f, 12}};

std::string font_source()
{
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
    return text.substr(0, text.rfind('/')) + "/data/fonts/Quicksand-Bold.ttf";
}

ALLEGRO_DISPLAY *bench_display()
{
    static ALLEGRO_DISPLAY *display = []() -> ALLEGRO_DISPLAY *
    {
        const char *name = getenv("DISPLAY");
        if(!name || !name[0] || !al_init() || !al_init_font_addon() || !al_init_ttf_addon())
            return nullptr;
        r7f_color_white = al_map_rgba_f(1, 1, 1, 1);
        r7f_color_black = al_map_rgba_f(0, 0, 0, 1);
        al_set_new_display_flags(ALLEGRO_OPENGL);
        ALLEGRO_DISPLAY *made = al_create_display(320, 200);
        al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
        return made;
    }();
    return display;
}

void generate(benchmark::State &state, BENCH_GENERATOR generator, BENCH_FONT font, float scale)
{
    if(!bench_display())
    {
        state.SkipWithError("no display");
        return;
    }
    std::string source = font_source();
    for(auto _ : state)
    {
        R7F_SHEET_FONT *sheet = generator(source.c_str(), font.size, scale, font.outline, r7f_color_black);
        if(!sheet)
        {
            state.SkipWithError("the sheet was not made");
            return;
        }
        /* reading one pixel back waits for the renderer to finish the sheet */
        ALLEGRO_BITMAP *target = al_get_backbuffer(bench_display());
        al_set_target_bitmap(target);
        al_draw_bitmap(sheet->sheet, 0, 0, 0);
        if(al_lock_bitmap_region(target, 0, 0, 1, 1, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY))
            al_unlock_bitmap(target);
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(sheet);
    }
}

const int registered = []()
{
    for(float scale : {1.0f, 2.0f})
        for(const BENCH_FONT &font : bench_fonts)
        {
            std::string name = std::string(font.name) + "/" + std::to_string(font.size) + "/scale:" +
                               std::to_string(static_cast<int>(scale));
            benchmark::RegisterBenchmark(("BM_SheetPerCell/" + name).c_str(), generate, _r7f_generate_font_per_cell,
                                         font, scale)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("BM_SheetBatchedDrawnOutline/" + name).c_str(), generate,
                                         _r7f_generate_font_drawn_outline, font, scale)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("BM_SheetBatched/" + name).c_str(), generate, generate_font, font, scale)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    return 0;
}();

} // namespace
