/* Preloaded into the test programs of the sanitizer build: a library, once loaded,
   stays mapped until the process ends. The leak check runs at exit; an allocation
   made by a library that was unloaded before then (the GL driver, above all) has
   lost its name, so no suppression can match it and the check fails at random. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
