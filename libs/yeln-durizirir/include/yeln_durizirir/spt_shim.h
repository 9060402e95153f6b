#pragma once
/* The C interface of the tree decoder: one tree file in, plain heap arrays
   out. Every array and the record come from the C allocator and go back with
   spt_decode_result_free. Lengths and counts are signed 32-bit. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CMeshBuffers {
    float* positions;     /* 3 per vertex */
    float* normals;       /* 3 per vertex */
    float* uvs;           /* 2 per vertex, texture layer 0 */
    float* anchors;       /* 3 per vertex */
    int32_t* indices;     /* triangle list into this part's vertices */
    float* wind_weights;  /* 1 per vertex */
    float* leaf_tangents; /* 3 per vertex; never filled by the decoder */
    int32_t vertex_count;
    int32_t index_count;
} CMeshBuffers;

typedef struct SptDecodeResult {
    int32_t ok;
    char* error; /* NUL-terminated when ok is 0 */
    float bounds[6];
    CMeshBuffers branches;
    CMeshBuffers fronds;
    CMeshBuffers leaves;   /* leaves whose card carries a mesh */
    float* card_centers;   /* 3 per vertex */
    float* card_data;      /* 3 per vertex: width, height, corner index */
    float* card_uvs;       /* 2 per vertex */
    float* card_rotation;  /* 4 per vertex: wind weight, two angle offsets (radians), 0 */
    float* card_pivot;     /* 4 per vertex: pivot x - 0.5, pivot y - 0.5, 0, 0 */
    int32_t* card_indices; /* 6 per card */
    int32_t card_vertex_count;
    int32_t card_index_count;
} SptDecodeResult;

/* Null only when the record itself cannot be allocated. Never throws. */
SptDecodeResult* spt_decode(const uint8_t* data, int32_t len);
/* Accepts null. */
void spt_decode_result_free(SptDecodeResult* result);

#ifdef __cplusplus
}
#endif
