/* A stand-in for the sound library, loaded by the sound tests in its place. It keeps no audio:
 * it hands out names, answers state queries from settings the test makes, and writes one log
 * line per call that changes something, so the tests can check the calls byte for byte.
 * Variants built from this file leave out one entry point (STUB_OMIT_PAUSEV,
 * STUB_OMIT_CAPTURE_SAMPLES). */
#include <AL/al.h>
#include <AL/alc.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Gives the stubal_ control functions default visibility, so they stay exported from the shared
   object even if the build hides symbols by default; the al and alc entry points carry no such
   mark. */
#define STUB_EXPORT __attribute__((visibility("default")))
/* The log holds 4 MiB (1 << 22 bytes). A line that would not fit with its newline is dropped
   whole, so the log never ends part way through a line. */
#define LOG_CAPACITY (1 << 22)

/* This one lock guards the log, both name counters and g_config. It is the default non-recursive
   kind, and Log takes it itself, so no code may call Log while holding it. */
static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static char g_log[LOG_CAPACITY];
static size_t g_logSize;
/* Only its address matters. Calls compare a handle against it and log 1 if the handle is the
   device that was handed out, or 0 if it is not. */
static int g_deviceTag; /* the address handed out as the device */
/* Like g_deviceTag, only its address is used, here as the context handle, and calls compare
   handles against it. */
static int g_contextTag;
/* Source names count up from 1 and buffer names from 1001. stubal_Reset leaves both counters
   alone, so names keep rising across tests run in one process. */
static ALuint g_nextSource = 1;
static ALuint g_nextBuffer = 1001;

/* These settings are written only by stubal_Reset and stubal_SetInt, under the lock, and read
   through Config. Before the constructor runs they are all zero. */
static struct
{
    int open; /* alcOpenDevice succeeds */
    int major, minor;
    int enumeration; /* ALC_ENUMERATION_EXT present */
    int noDefault;   /* no default device name */
    int state;       /* AL_SOURCE_STATE of every source */
    int processed;   /* buffers the sources have played and not yet given back */
    int error;       /* what alcGetError reports */
    int pause;       /* ALC_SOFT_pause_device present */
} g_config;

/* alcGetString returns this name for ALC_DEFAULT_DEVICE_SPECIFIER. */
static char g_defaultName[512];
/* alcGetString returns this list for ALC_DEVICE_SPECIFIER, in the same NUL-separated form that
   stubal_SetDevices takes. */
static char g_list[8192];

/* The line is formatted into a local buffer outside the lock, and the lock is held only to append
   it with a trailing newline. */
static void Log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    /* vsnprintf returns the length it would have written, so n can exceed the buffer. For example,
       a 600-character line gives n = 600, which is clamped to 511, the bytes the buffer actually
       holds. */
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    if ((size_t)n >= sizeof line)
        n = sizeof line - 1;
    pthread_mutex_lock(&g_mutex);
    /* There must be room for the text, the newline and one spare byte. Otherwise the whole line is
       skipped. */
    if (g_logSize + (size_t)n + 1 < LOG_CAPACITY)
    {
        memcpy(g_log + g_logSize, line, (size_t)n);
        g_logSize += (size_t)n;
        g_log[g_logSize++] = '\n';
    }
    pthread_mutex_unlock(&g_mutex);
}

/* Restores the defaults: the device opens, the version is 1.1, enumeration is present, a default
   name exists, sources are playing, nothing is processed, there is no error and no pause
   extension. It also empties the log, but it does not reset the name counters. */
STUB_EXPORT void stubal_Reset(void)
{
    pthread_mutex_lock(&g_mutex);
    g_logSize = 0;
    g_config.open = 1;
    g_config.major = 1;
    g_config.minor = 1;
    g_config.enumeration = 1;
    g_config.noDefault = 0;
    g_config.state = AL_PLAYING;
    g_config.processed = 0;
    g_config.error = ALC_NO_ERROR;
    g_config.pause = 0;
    strcpy(g_defaultName, "Stub Device");
    /* The literal has 26 characters, 11 + 1 + 12 + 1 + 1, plus its own terminator, giving the 27
       bytes copied. That is both names with their NULs followed by the empty name that ends the
       list. */
    memcpy(g_list, "Stub Device\0Other Device\0\0", 27);
    pthread_mutex_unlock(&g_mutex);
}

/* Keeps every setting and drops only the log, so a test can discard its set-up calls and check
   just the calls that follow. */
STUB_EXPORT void stubal_ClearLog(void)
{
    pthread_mutex_lock(&g_mutex);
    g_logSize = 0;
    pthread_mutex_unlock(&g_mutex);
}

/* An unknown key changes nothing and gives no sign. The key must not be NULL, because strcmp reads
   it. */
STUB_EXPORT void stubal_SetInt(const char* key, int value)
{
    pthread_mutex_lock(&g_mutex);
    if (!strcmp(key, "open"))
        g_config.open = value;
    else if (!strcmp(key, "major"))
        g_config.major = value;
    else if (!strcmp(key, "minor"))
        g_config.minor = value;
    else if (!strcmp(key, "enumeration"))
        g_config.enumeration = value;
    else if (!strcmp(key, "noDefault"))
        g_config.noDefault = value;
    else if (!strcmp(key, "state"))
        g_config.state = value;
    else if (!strcmp(key, "processed"))
        g_config.processed = value;
    else if (!strcmp(key, "error"))
        g_config.error = value;
    else if (!strcmp(key, "pause"))
        g_config.pause = value;
    pthread_mutex_unlock(&g_mutex);
}

/* list: names each ended by NUL, the list ended by an empty name; size counts every byte. */
STUB_EXPORT void stubal_SetDevices(const char* defaultName, const char* list, size_t size)
{
    pthread_mutex_lock(&g_mutex);
    /* With "%s", a name longer than 511 bytes is cut, and the result is always NUL-terminated. */
    snprintf(g_defaultName, sizeof g_defaultName, "%s", defaultName);
    /* The clamp together with the memset always leaves the last two bytes zero, so the list ends
       with an empty name even if the caller's list is cut or unterminated. For example, size 9000
       becomes 8190, and bytes 8190 and 8191 stay 0. */
    if (size > sizeof g_list - 2)
        size = sizeof g_list - 2;
    memset(g_list, 0, sizeof g_list);
    memcpy(g_list, list, size);
    pthread_mutex_unlock(&g_mutex);
}

/* Copies up to capacity - 1 bytes, adds a NUL, and returns the count without the NUL. The log
   itself is left as it was. */
STUB_EXPORT size_t stubal_CopyLog(char* out, size_t capacity)
{
    pthread_mutex_lock(&g_mutex);
    size_t n = g_logSize < capacity - 1 ? g_logSize : capacity - 1;
    memcpy(out, g_log, n);
    out[n] = '\0';
    pthread_mutex_unlock(&g_mutex);
    return n;
}

/* Takes a pointer to the field, so this one helper reads any setting under the lock. */
static int Config(const int* field)
{
    pthread_mutex_lock(&g_mutex);
    int value = *field;
    pthread_mutex_unlock(&g_mutex);
    return value;
}

/* FNV-1a over the bytes, to compare buffer contents without logging them. */
static unsigned Hash(const void* data, ALsizei size)
{
    const unsigned char* p = data;
    unsigned h = 2166136261u;
    for (ALsizei i = 0; i < size; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

/* ---- entry points the output uses: logged ---- */

ALCdevice* alcOpenDevice(const ALCchar* name)
{
    /* A NULL name, which asks for the default device, is logged as "(null)". */
    Log("alcOpenDevice %s", name ? name : "(null)");
    /* The attempt is logged whether or not it succeeds. When "open" is 0, the call returns NULL. */
    return Config(&g_config.open) ? (ALCdevice*)&g_deviceTag : NULL;
}
ALCboolean alcCloseDevice(ALCdevice* device)
{
    /* Always reports success, even for a handle other than the stub's device; the log line shows
       which case it was. */
    Log("alcCloseDevice %d", device == (ALCdevice*)&g_deviceTag);
    return ALC_TRUE;
}
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes)
{
    (void)attributes;
    Log("alcCreateContext %d", device == (ALCdevice*)&g_deviceTag);
    /* The same context address comes back even when the device argument is wrong or NULL. */
    return (ALCcontext*)&g_contextTag;
}
ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    /* The log shows whether a context was made current or NULL was passed to clear it. */
    Log("alcMakeContextCurrent %s", context ? "context" : "(null)");
    return ALC_TRUE;
}
void alcDestroyContext(ALCcontext* context)
{
    Log("alcDestroyContext %d", context == (ALCcontext*)&g_contextTag);
}
ALCenum alcGetError(ALCdevice* device)
{
    (void)device;
    /* Reading does not clear the setting, so every call reports the same code until the test
       changes it. */
    return Config(&g_config.error);
}
void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* values)
{
    (void)device;
    /* Writes at most one value. A size below 1 or a NULL pointer writes nothing, and any other
       parameter leaves *values untouched. */
    if (size < 1 || !values)
        return;
    if (param == ALC_MAJOR_VERSION)
        *values = Config(&g_config.major);
    else if (param == ALC_MINOR_VERSION)
        *values = Config(&g_config.minor);
}
const ALCchar* alcGetString(ALCdevice* device, ALCenum param)
{
    (void)device;
    if (param == ALC_DEFAULT_DEVICE_SPECIFIER)
        return Config(&g_config.noDefault) ? NULL : g_defaultName;
    /* This is a pointer into the static buffer, so a later stubal_SetDevices rewrites what the
       caller already holds. */
    if (param == ALC_DEVICE_SPECIFIER)
        return g_list;
    return "";
}
ALCboolean alcIsExtensionPresent(ALCdevice* device, const ALCchar* name)
{
    (void)device;
    /* The name must not be NULL. Apart from the two names checked here, every extension reports
       absent. */
    if (!strcmp(name, "ALC_SOFT_pause_device"))
        return Config(&g_config.pause) ? ALC_TRUE : ALC_FALSE;
    return !strcmp(name, "ALC_ENUMERATION_EXT") && Config(&g_config.enumeration) ? ALC_TRUE : ALC_FALSE;
}

/* The device pause, reached only through alcGetProcAddress, as in the real library. */
static void StubDevicePause(ALCdevice* device)
{
    /* Reached only through the pointers that alcGetProcAddress returns. */
    Log("alcDevicePauseSOFT %d", device == (ALCdevice*)&g_deviceTag);
}
static void StubDeviceResume(ALCdevice* device)
{
    Log("alcDeviceResumeSOFT %d", device == (ALCdevice*)&g_deviceTag);
}

void alListenerfv(ALenum param, const ALfloat* values)
{
    /* AL_ORIENTATION reads six floats; every other parameter reads three. %#x logs the enum in hex
       with a 0x prefix. */
    if (param == AL_ORIENTATION)
        Log("alListenerfv %#x %g %g %g %g %g %g", param, values[0], values[1], values[2], values[3],
            values[4], values[5]);
    else
        Log("alListenerfv %#x %g %g %g", param, values[0], values[1], values[2]);
}
void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    Log("alListener3f %#x %g %g %g", param, x, y, z);
}

void alGenSources(ALsizei n, ALuint* sources)
{
    pthread_mutex_lock(&g_mutex);
    /* Names are handed out one after another, and the log keeps the count and the first name. For
       example, the first call in a process asking for 2 gives names 1 and 2 and logs "alGenSources
       2 1". */
    for (ALsizei i = 0; i < n; ++i)
        sources[i] = g_nextSource++;
    pthread_mutex_unlock(&g_mutex);
    /* Logged after the unlock, because Log takes the same lock. */
    Log("alGenSources %d %u", n, n > 0 ? sources[0] : 0);
}
void alDeleteSources(ALsizei n, const ALuint* sources)
{
    /* Logs only the count and the first name. Deleted names are never reused. */
    Log("alDeleteSources %d %u", n, n > 0 ? sources[0] : 0);
}
void alGenBuffers(ALsizei n, ALuint* buffers)
{
    pthread_mutex_lock(&g_mutex);
    for (ALsizei i = 0; i < n; ++i)
        buffers[i] = g_nextBuffer++;
    pthread_mutex_unlock(&g_mutex);
    /* The first call in a process asking for 2 gives names 1001 and 1002 and logs "alGenBuffers 2
       1001". */
    Log("alGenBuffers %d %u", n, n > 0 ? buffers[0] : 0);
}
void alDeleteBuffers(ALsizei n, const ALuint* buffers)
{
    Log("alDeleteBuffers %d %u", n, n > 0 ? buffers[0] : 0);
}
void alSourcef(ALuint source, ALenum param, ALfloat value)
{
    Log("alSourcef %u %#x %g", source, param, value);
}
void alSourcefv(ALuint source, ALenum param, const ALfloat* v)
{
    Log("alSourcefv %u %#x %g %g %g", source, param, v[0], v[1], v[2]);
}
void alSourcei(ALuint source, ALenum param, ALint value)
{
    Log("alSourcei %u %#x %d", source, param, value);
}
/* Every source gets the same answer. Any other parameter leaves *value unchanged. */
void alGetSourcei(ALuint source, ALenum param, ALint* value)
{
    (void)source;
    if (param == AL_SOURCE_STATE)
        *value = Config(&g_config.state);
    else if (param == AL_BUFFERS_PROCESSED)
        *value = Config(&g_config.processed);
}
void alSourcePlay(ALuint source)
{
    Log("alSourcePlay %u", source);
}
void alSourceStop(ALuint source)
{
    Log("alSourceStop %u", source);
}
void alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint* buffers)
{
    /* A queue of exactly two logs both names; any other count logs only the first. */
    if (n == 2)
        Log("alSourceQueueBuffers %u %d %u %u", source, n, buffers[0], buffers[1]);
    else
        Log("alSourceQueueBuffers %u %d %u", source, n, n > 0 ? buffers[0] : 0);
}
void alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint* buffers)
{
    /* Hands back the buffers in the order they were queued: good enough for the tests, which
     * check the data and count the calls. */
    static ALuint s_next = 1001;
    pthread_mutex_lock(&g_mutex);
    for (ALsizei i = 0; i < n; ++i)
        buffers[i] = s_next++;
    /* The processed count drops by n but never below zero. For example, from 3, unqueueing 2
       leaves 1, and unqueueing 2 again leaves 0. */
    if (g_config.processed >= n)
        g_config.processed -= n;
    else
        g_config.processed = 0;
    pthread_mutex_unlock(&g_mutex);
    Log("alSourceUnqueueBuffers %u %d", source, n);
}
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq)
{
    const unsigned char* p = data;
    /* Logs the hash as eight hex digits and the first four data bytes, with 00 for any byte past
       the end. For example, size 2 with bytes 0x10 and 0x20 logs "10200000". */
    Log("alBufferData %u %#x %d %d %08x %02x%02x%02x%02x", buffer, format, size, freq, Hash(data, size),
        size > 0 ? p[0] : 0, size > 1 ? p[1] : 0, size > 2 ? p[2] : 0, size > 3 ? p[3] : 0);
}

/* ---- the rest of the table: present, inert ---- */

void alEnable(ALenum c)
{
    (void)c;
}
void alDisable(ALenum c)
{
    (void)c;
}
ALboolean alIsEnabled(ALenum c)
{
    (void)c;
    /* Every capability reads as disabled, whatever alEnable was given. */
    return AL_FALSE;
}
const ALchar* alGetString(ALenum p)
{
    (void)p;
    /* Every AL string query answers the empty string. */
    return "";
}
void alGetBooleanv(ALenum p, ALboolean* v)
{
    (void)p;
    (void)v;
}
void alGetIntegerv(ALenum p, ALint* v)
{
    (void)p;
    (void)v;
}
void alGetFloatv(ALenum p, ALfloat* v)
{
    (void)p;
    (void)v;
}
void alGetDoublev(ALenum p, ALdouble* v)
{
    (void)p;
    (void)v;
}
ALboolean alGetBoolean(ALenum p)
{
    (void)p;
    return AL_FALSE;
}
ALint alGetInteger(ALenum p)
{
    (void)p;
    return 0;
}
ALfloat alGetFloat(ALenum p)
{
    (void)p;
    return 0;
}
ALdouble alGetDouble(ALenum p)
{
    (void)p;
    return 0;
}
ALboolean alIsExtensionPresent(const ALchar* n)
{
    (void)n;
    return AL_FALSE;
}
void* alGetProcAddress(const ALchar* n)
{
    (void)n;
    /* Returns NULL for every name, so the caller finds no AL extension function. */
    return NULL;
}
ALenum alGetEnumValue(const ALchar* n)
{
    (void)n;
    return 0;
}
void alListenerf(ALenum p, ALfloat v)
{
    (void)p;
    (void)v;
}
void alListeneri(ALenum p, ALint v)
{
    (void)p;
    (void)v;
}
void alListener3i(ALenum p, ALint a, ALint b, ALint c)
{
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alListeneriv(ALenum p, const ALint* v)
{
    (void)p;
    (void)v;
}
void alGetListenerf(ALenum p, ALfloat* v)
{
    (void)p;
    (void)v;
}
void alGetListener3f(ALenum p, ALfloat* a, ALfloat* b, ALfloat* c)
{
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alGetListenerfv(ALenum p, ALfloat* v)
{
    (void)p;
    (void)v;
}
void alGetListeneri(ALenum p, ALint* v)
{
    (void)p;
    (void)v;
}
void alGetListener3i(ALenum p, ALint* a, ALint* b, ALint* c)
{
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alGetListeneriv(ALenum p, ALint* v)
{
    (void)p;
    (void)v;
}
ALboolean alIsSource(ALuint s)
{
    (void)s;
    /* Reports true for any name, even one that was never generated. */
    return AL_TRUE;
}
void alSource3f(ALuint s, ALenum p, ALfloat a, ALfloat b, ALfloat c)
{
    (void)s;
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alSource3i(ALuint s, ALenum p, ALint a, ALint b, ALint c)
{
    (void)s;
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alSourceiv(ALuint s, ALenum p, const ALint* v)
{
    (void)s;
    (void)p;
    (void)v;
}
void alGetSourcef(ALuint s, ALenum p, ALfloat* v)
{
    (void)s;
    (void)p;
    (void)v;
}
void alGetSource3f(ALuint s, ALenum p, ALfloat* a, ALfloat* b, ALfloat* c)
{
    (void)s;
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alGetSourcefv(ALuint s, ALenum p, ALfloat* v)
{
    (void)s;
    (void)p;
    (void)v;
}
void alGetSource3i(ALuint s, ALenum p, ALint* a, ALint* b, ALint* c)
{
    (void)s;
    (void)p;
    (void)a;
    (void)b;
    (void)c;
}
void alGetSourceiv(ALuint s, ALenum p, ALint* v)
{
    (void)s;
    (void)p;
    (void)v;
}
void alSourcePlayv(ALsizei n, const ALuint* s)
{
    (void)n;
    (void)s;
}
void alSourceStopv(ALsizei n, const ALuint* s)
{
    (void)n;
    (void)s;
}
void alSourceRewindv(ALsizei n, const ALuint* s)
{
    (void)n;
    (void)s;
}
#ifndef STUB_OMIT_PAUSEV
void alSourcePausev(ALsizei n, const ALuint* s)
{
    (void)n;
    (void)s;
}
#endif
void alSourceRewind(ALuint s)
{
    (void)s;
}
void alSourcePause(ALuint s)
{
    (void)s;
}
ALboolean alIsBuffer(ALuint b)
{
    (void)b;
    /* Reports true for any name, even one that was never generated. */
    return AL_TRUE;
}
void alBufferf(ALuint b, ALenum p, ALfloat v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alBuffer3f(ALuint b, ALenum p, ALfloat x, ALfloat y, ALfloat z)
{
    (void)b;
    (void)p;
    (void)x;
    (void)y;
    (void)z;
}
void alBufferfv(ALuint b, ALenum p, const ALfloat* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alBufferi(ALuint b, ALenum p, ALint v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alBuffer3i(ALuint b, ALenum p, ALint x, ALint y, ALint z)
{
    (void)b;
    (void)p;
    (void)x;
    (void)y;
    (void)z;
}
void alBufferiv(ALuint b, ALenum p, const ALint* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alGetBufferf(ALuint b, ALenum p, ALfloat* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alGetBuffer3f(ALuint b, ALenum p, ALfloat* x, ALfloat* y, ALfloat* z)
{
    (void)b;
    (void)p;
    (void)x;
    (void)y;
    (void)z;
}
void alGetBufferfv(ALuint b, ALenum p, ALfloat* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alGetBufferi(ALuint b, ALenum p, ALint* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alGetBuffer3i(ALuint b, ALenum p, ALint* x, ALint* y, ALint* z)
{
    (void)b;
    (void)p;
    (void)x;
    (void)y;
    (void)z;
}
void alGetBufferiv(ALuint b, ALenum p, ALint* v)
{
    (void)b;
    (void)p;
    (void)v;
}
void alDopplerFactor(ALfloat v)
{
    (void)v;
}
void alDopplerVelocity(ALfloat v)
{
    (void)v;
}
void alSpeedOfSound(ALfloat v)
{
    (void)v;
}
void alDistanceModel(ALenum v)
{
    (void)v;
}
void alcProcessContext(ALCcontext* c)
{
    (void)c;
}
void alcSuspendContext(ALCcontext* c)
{
    (void)c;
}
ALCdevice* alcGetContextsDevice(ALCcontext* c)
{
    (void)c;
    /* Whatever context is passed, the answer compares equal to the handle alcOpenDevice hands out. */
    return (ALCdevice*)&g_deviceTag;
}
void* alcGetProcAddress(ALCdevice* d, const ALCchar* n)
{
    (void)d;
    /* The pause functions are offered only when "pause" is set, which matches
       alcIsExtensionPresent. A NULL name gets NULL. */
    if (n && Config(&g_config.pause) && !strcmp(n, "alcDevicePauseSOFT"))
        return (void*)StubDevicePause;
    if (n && Config(&g_config.pause) && !strcmp(n, "alcDeviceResumeSOFT"))
        return (void*)StubDeviceResume;
    return NULL;
}
ALCenum alcGetEnumValue(ALCdevice* d, const ALCchar* n)
{
    (void)d;
    (void)n;
    return 0;
}
ALCdevice* alcCaptureOpenDevice(const ALCchar* n, ALCuint f, ALCenum fmt, ALCsizei s)
{
    (void)n;
    (void)f;
    (void)fmt;
    (void)s;
    /* Capture can never open, so the other capture calls only ever see handles the stub did not
       make. */
    return NULL;
}
ALCboolean alcCaptureCloseDevice(ALCdevice* d)
{
    (void)d;
    return ALC_FALSE;
}
void alcCaptureStart(ALCdevice* d)
{
    (void)d;
}
void alcCaptureStop(ALCdevice* d)
{
    (void)d;
}
#ifndef STUB_OMIT_CAPTURE_SAMPLES
void alcCaptureSamples(ALCdevice* d, ALCvoid* b, ALCsizei s)
{
    (void)d;
    (void)b;
    (void)s;
}
#endif

/* Runs stubal_Reset when the library loads, so the defaults hold before the tests make their first
   call. */
__attribute__((constructor)) static void StubInit(void)
{
    stubal_Reset();
}
