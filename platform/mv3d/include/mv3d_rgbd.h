/*
 * mv3d_rgbd.h: the C interface of the RGB-D camera library that Varnel drives.
 *
 * Stands in for the camera maker's closed library: the ten calls, their
 * arguments, and the byte layout of the records they fill. Only the fields that
 * Varnel reads (and the few that our simulated camera adds in bytes the viewer
 * never reads) are named; the rest stay reserved so that every size and offset
 * matches the device's own records. Every call returns 0 on success.
 *
 * Threading: the library may be called from any one thread at a time; a fetch
 * blocks that thread for at most its timeout.
 *
 * Streaming: after Start the camera makes frames on its own, whether or not
 * they are fetched, at its frame rate counted from the start (a camera set to
 * run as fast as it is read makes one frame ahead of the reader). A fetch hands
 * over the newest finished frame, or waits for the next one. A reader slower
 * than the camera loses frames: the oldest unfetched frame is dropped when a
 * newer one is finished, and the reader sees the loss as a gap in frameNumber.
 * Stop, CloseDevice, Release and an unplugged camera end the stream at once; a
 * fetch waiting on it then returns without waiting out its timeout.
 */
#ifndef MV3D_RGBD_H
#define MV3D_RGBD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MV3D_API __attribute__((visibility("default")))
#else
#define MV3D_API
#endif

/* Status codes. 0 is success; every other value is a failure. */
#define MV3D_OK 0
#define MV3D_E_FAILED (-1)    /* generic failure (also the default of injected faults) */
#define MV3D_E_PARAM (-2)     /* null pointer or invalid argument */
#define MV3D_E_STATE (-3)     /* call not allowed in the current state */
#define MV3D_E_HANDLE (-4)    /* handle that is not an open device */
#define MV3D_E_TIMEOUT (-5)   /* no frame within the timeout */
#define MV3D_E_NO_DEVICE (-6) /* the device is gone (unplugged) or was never listed */
#define MV3D_E_CONFIG (-7)    /* the library's configuration is malformed */
#define MV3D_E_NO_MEMORY (-8) /* buffers could not be allocated */

/* Device-type bits, as passed in masks and reported in device records. */
#define MV3D_DEVICE_NETWORK 0x1u
#define MV3D_DEVICE_USB 0x2u

/* Image types (GenICam pixel-format codes). */
#define MV3D_IMAGE_DEPTH 0x011000B8u       /* Coord3D_C16: one uint16 per pixel */
#define MV3D_IMAGE_YUV422 0x02100032u      /* YUV422_8, byte order Y0 U Y1 V */
#define MV3D_IMAGE_POINT_CLOUD 0x023000C0u /* Coord3D_ABC32f: served by no view */

#define MV3D_MAX_IMAGES 10

typedef struct Mv3dVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} Mv3dVersion;

typedef struct Mv3dDeviceRecord {
    uint8_t reserved0[32];
    char name[112];        /* zero-terminated unless the field is full */
    char serialNumber[32]; /* zero-terminated unless the field is full */
    uint32_t deviceType;   /* MV3D_DEVICE_* bits */
    uint8_t reserved1[8];
    uint32_t usbProtocol; /* USB cameras: e.g. 300 for USB 3.0 */
    char ipAddress[16];   /* network cameras, dotted quad */
    uint8_t reserved2[64];
} Mv3dDeviceRecord;

typedef struct Mv3dImageEntry {
    uint32_t imageType; /* MV3D_IMAGE_* */
    uint32_t width;     /* pixels */
    uint32_t height;    /* pixels */
    uint32_t reserved0;
    void* data;          /* first pixel; rows follow without gaps */
    uint32_t dataLength; /* bytes at data */
    uint8_t reserved1[28];
} Mv3dImageEntry;

typedef struct Mv3dFrameRecord {
    uint32_t imageCount; /* valid entries, from index 0 */
    uint32_t reserved0;
    Mv3dImageEntry images[MV3D_MAX_IMAGES];
    uint32_t frameNumber; /* counts from 0 at each start of the stream; gaps: dropped frames */
    uint32_t reserved1;
    uint64_t timestampUs; /* microseconds on the device's own clock, from an origin of its own;
                             the simulated camera's clock is the host's CLOCK_MONOTONIC */
} Mv3dFrameRecord;

typedef void* Mv3dHandle;

MV3D_API int MV3D_RGBD_Initialize(void);
MV3D_API int MV3D_RGBD_GetSDKVersion(Mv3dVersion* version);
MV3D_API int MV3D_RGBD_GetDeviceNumber(uint32_t deviceTypeMask, uint32_t* count);
/* Fills at most `room` records from `list` and sets *count to the number filled. */
MV3D_API int MV3D_RGBD_GetDeviceList(uint32_t deviceTypeMask, Mv3dDeviceRecord* list, uint32_t room,
                                     uint32_t* count);
MV3D_API int MV3D_RGBD_OpenDevice(Mv3dHandle* handle, Mv3dDeviceRecord* device);
MV3D_API int MV3D_RGBD_Start(Mv3dHandle handle);
/* On success the record holds the newest frame (frame numbers may skip: see Streaming); its
 * pixel data belong to the reader until its next fetch, or until the stream ends. */
MV3D_API int MV3D_RGBD_FetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs);
MV3D_API int MV3D_RGBD_Stop(Mv3dHandle handle);
MV3D_API int MV3D_RGBD_CloseDevice(Mv3dHandle* handle);
MV3D_API int MV3D_RGBD_Release(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void*) == 8, "the records carry 64-bit pixel addresses");
static_assert(sizeof(Mv3dVersion) == 12);
static_assert(offsetof(Mv3dVersion, minor) == 4 && offsetof(Mv3dVersion, revision) == 8);
static_assert(sizeof(Mv3dDeviceRecord) == 272);
static_assert(offsetof(Mv3dDeviceRecord, name) == 32);
static_assert(offsetof(Mv3dDeviceRecord, serialNumber) == 144);
static_assert(offsetof(Mv3dDeviceRecord, deviceType) == 176);
static_assert(offsetof(Mv3dDeviceRecord, usbProtocol) == 188);
static_assert(offsetof(Mv3dDeviceRecord, ipAddress) == 192);
static_assert(sizeof(Mv3dImageEntry) == 56);
static_assert(offsetof(Mv3dImageEntry, width) == 4 && offsetof(Mv3dImageEntry, height) == 8);
static_assert(offsetof(Mv3dImageEntry, data) == 16);
static_assert(sizeof(Mv3dFrameRecord) == 584);
static_assert(offsetof(Mv3dFrameRecord, images) == 8);
static_assert(offsetof(Mv3dFrameRecord, frameNumber) == 568);
#else
_Static_assert(sizeof(Mv3dDeviceRecord) == 272, "device record is 272 bytes");
_Static_assert(sizeof(Mv3dImageEntry) == 56, "image entry is 56 bytes");
_Static_assert(sizeof(Mv3dFrameRecord) == 584, "frame record is 584 bytes");
#endif

#endif /* MV3D_RGBD_H */
