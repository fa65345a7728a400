/* animation: stand-in until the animation module is complete. */
#include "r7f/animation.h"

#include "r7f/bitmap.h"
#include "r7f/core.h"

#include <allegro5/allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef struct
{
    char path[R7F_PATH_SIZE];
    int flags;
} _R7F_ANIMATION_REQUEST;

static R7F_ANIMATION_DATA *_r7f_one_frame_data(R7F_BITMAP *bitmap, float w, float h)
{
    R7F_ANIMATION_DATA *data = static_cast<R7F_ANIMATION_DATA *>(calloc(1, sizeof(R7F_ANIMATION_DATA)));
    R7F_ANIMATION_FRAME *frame = static_cast<R7F_ANIMATION_FRAME *>(calloc(1, sizeof(R7F_ANIMATION_FRAME)));
    R7F_BITMAP **bitmaps = static_cast<R7F_BITMAP **>(calloc(R7F_ANIMATION_MAX_BITMAPS, sizeof(R7F_BITMAP *)));
    if(!data || !frame || !bitmaps)
    {
        free(data);
        free(frame);
        free(bitmaps);
        return nullptr;
    }
    data->bitmap = bitmaps;
    if(bitmap)
        data->bitmap[data->bitmaps++] = bitmap;
    frame->width = w;
    frame->height = h;
    frame->ticks = 1;
    data->frame[data->frames++] = frame;
    data->frame_list_total = 1;
    return data;
}

static void _r7f_destroy_animation_data(R7F_ANIMATION_DATA *data)
{
    if(!data)
        return;
    for(int i = 0; i < data->frames; i++)
        free(data->frame[i]);
    if(!(data->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS))
        for(int i = 0; i < data->bitmaps; i++)
            r7f_destroy_bitmap(data->bitmap[i]);
    free(data->bitmap);
    free(data);
}

static void *_r7f_load_actual_animation_data(void *data)
{
    if(!data)
    {
        R7F_ANIMATION_DATA *placeholder = _r7f_one_frame_data(nullptr, 1.0f, 1.0f);
        if(placeholder)
            placeholder->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
        return placeholder;
    }
    _R7F_ANIMATION_REQUEST *request = static_cast<_R7F_ANIMATION_REQUEST *>(data);
    R7F_BITMAP *bitmap = r7f_load_bitmap(request->path, request->flags, false);
    free(request);
    if(!bitmap)
        return nullptr;
    R7F_ANIMATION_DATA *result = _r7f_one_frame_data(bitmap, bitmap->target_width, bitmap->target_height);
    if(!result)
        r7f_destroy_bitmap(bitmap);
    return result;
}

static void _r7f_fix_animation_frames(R7F_ANIMATION *animation)
{
    for(int i = 0; animation->data && i < animation->data->frames; i++)
    {
        if(animation->target_width > 0.0f)
            animation->data->frame[i]->width = animation->target_width;
        if(animation->target_height > 0.0f)
            animation->data->frame[i]->height = animation->target_height;
    }
}

/* The image a name stands for, and the target size an .ini description gives. */
static bool _r7f_animation_source(R7F_ANIMATION *animation, const char *name, char *path, int size)
{
    char file[R7F_PATH_SIZE];
    snprintf(file, sizeof(file), "%s", name);
    char *mark = strchr(file, '#');
    const char *section = mark ? mark + 1 : nullptr;
    if(mark)
        *mark = '\0';
    if(!strstr(name, ".ini"))
        return snprintf(path, size, "%s", file) < size;
    ALLEGRO_CONFIG *config = al_load_config_file(file);
    if(!config)
        return false;
    auto value = [&](const char *key) {
        const char *found = section ? al_get_config_value(config, section, key) : nullptr;
        if(!found)
            found = al_get_config_value(config, "Animation", key);
        return found ? found : al_get_config_value(config, "Bitmap", key);
    };
    const char *filename = value("filename");
    bool found = filename && _r7f_resolve_description_path(file, filename, path, size);
    if(value("target_width"))
        animation->target_width = _r7f_atof(value("target_width"));
    if(value("target_height"))
        animation->target_height = _r7f_atof(value("target_height"));
    al_destroy_config(config);
    return found;
}

R7F_ANIMATION *r7f_load_animation(const char *name, int flags, bool threaded)
{
    if(!name)
        return nullptr;
    R7F_ANIMATION *animation = static_cast<R7F_ANIMATION *>(calloc(1, sizeof(R7F_ANIMATION)));
    _R7F_ANIMATION_REQUEST *request = static_cast<_R7F_ANIMATION_REQUEST *>(calloc(1, sizeof(_R7F_ANIMATION_REQUEST)));
    if(animation)
        animation->loader = r7f_create_object_loader();
    if(!animation || !request || !animation->loader ||
       !_r7f_animation_source(animation, name, request->path, sizeof(request->path)))
    {
        free(request);
        r7f_destroy_animation(animation);
        return nullptr;
    }
    request->flags = flags;
    animation->data = static_cast<R7F_ANIMATION_DATA *>(
        r7f_load_object(animation->loader, _r7f_load_actual_animation_data, nullptr, request, threaded));
    if(!animation->data)
    {
        r7f_destroy_animation(animation);
        return nullptr;
    }
    _r7f_fix_animation_frames(animation);
    return animation;
}

bool r7f_update_animation(R7F_ANIMATION *animation)
{
    if(!animation || !animation->loader || !r7f_object_loading(animation->loader) ||
       !r7f_object_ready(animation->loader))
        return true;
    R7F_ANIMATION_DATA *data = static_cast<R7F_ANIMATION_DATA *>(r7f_fetch_object(animation->loader));
    _r7f_destroy_animation_data(animation->data);
    animation->data = data;
    if(!data)
        return false;
    _r7f_fix_animation_frames(animation);
    for(int i = 0; i < data->bitmaps; i++)
        if(data->bitmap[i] && data->bitmap[i]->bitmap)
            al_convert_bitmap(data->bitmap[i]->bitmap);
    return true;
}

void r7f_destroy_animation(R7F_ANIMATION *animation)
{
    if(!animation)
        return;
    if(animation->loader)
    {
        /* A worker still running is joined; its late data has no destroy procedure. */
        bool late = r7f_object_loading(animation->loader);
        if(late)
        {
            while(!r7f_object_ready(animation->loader))
                al_rest(0.001);
            _r7f_destroy_animation_data(static_cast<R7F_ANIMATION_DATA *>(r7f_fetch_object(animation->loader)));
        }
        r7f_destroy_object_loader(animation->loader);
    }
    _r7f_destroy_animation_data(animation->data);
    free(animation);
}

bool _r7f_init_animation_system(void)
{
    return true;
}

void _r7f_exit_animation_system(void)
{
}
