// The vertex stage of flat textured geometry: position, texture coordinates and vertex colour
// handed on. Defined before the include, TILED_UV scales and offsets the texture coordinates by
// "_MainTex_ST", and MASK_UV also hands on the untiled coordinates as vMaskUV.

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

uniform mat4 uModel;
uniform mat4 uViewProj;
#ifdef TILED_UV
uniform vec4 _MainTex_ST;
#endif

out vec2 vUV;
out vec4 vColor;
#ifdef MASK_UV
out vec2 vMaskUV;
#endif

void main() {
#ifdef TILED_UV
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
#else
    vUV = aUV;
#endif
#ifdef MASK_UV
    vMaskUV = aUV;
#endif
    vColor = aColor;
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif
