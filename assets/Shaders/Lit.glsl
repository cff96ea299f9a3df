// Lit surfaces: one directional light with a shadow map, up to four point lights, sky/ground
// ambient, a soft specular and distance fog. Tuned bright and soft for small screens.
// The albedo is the main texture × "_Color" × the vertex colour (white for meshes without
// colours); "_MainTexUV" 1 samples the main texture with the second texture coordinate set, and
// "_Cutoff" above 0 drops fragments whose alpha is below it (models' masked materials).
// Written once for desktop GL 3.3 and GL ES 3.0; the engine adds the version and precision lines.
//@default _Color 1 1 1 1
//@default _MainTex_ST 1 1 0 0
//@default _Glossiness 0.2
//@default _EmissionColor 0 0 0 0
//@default _MainTexUV 0
//@default _Cutoff 0

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 5) in vec2 aUV1;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 _MainTex_ST;
uniform int _MainTexUV;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUV = (_MainTexUV == 1 ? aUV1 : aUV) * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
#endif

#ifdef FRAGMENT
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Glossiness;
uniform vec4 _EmissionColor;
uniform float _Cutoff;

uniform vec3 uCameraPos;
uniform vec3 uLightDir;        // direction the light travels
uniform vec3 uLightColor;      // colour × intensity; black without a directional light
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uPointCount;
uniform vec3 uPointPos[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
uniform vec3 uFogColor;
uniform vec3 uFogParams;       // start, end, on (0 or 1)
uniform mat4 uShadowMatrix;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;    // on (0 or 1), strength, normal offset (units), lookups (1 or 9)

layout(location = 0) out vec4 fragColor;

float Shadow(vec3 worldPos, vec3 n) {
    if (uShadowParams.x < 0.5) return 1.0;
    vec4 s = uShadowMatrix * vec4(worldPos + n * uShadowParams.z, 1.0);
    vec3 c = s.xyz / s.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    // One lookup still gets a soft edge a texel wide from the map's hardware filtering.
    if (uShadowParams.w < 2.0) return texture(uShadowMap, vec3(c.xy, c.z - 0.0015));
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(c.xy + vec2(float(x), float(y)) * texel, c.z - 0.0015));
    return lit / 9.0;
}

void main() {
    vec4 albedo = texture(_MainTex, vUV) * _Color * vColor;
    if (albedo.a < _Cutoff) discard;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uCameraPos - vWorldPos);
    vec3 toLight = -uLightDir;

    float ndl = dot(n, toLight);
    // Wrapped diffuse: the side away from the sun still reads as a shape, not a flat shadow.
    float wrapped = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    float shadow = Shadow(vWorldPos, n);
    float shade = mix(1.0 - uShadowParams.y, 1.0, shadow);

    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 light = ambient + uLightColor * wrapped * shade;

    for (int i = 0; i < 4; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i] - vWorldPos;
        float dist = length(d);
        float fall = clamp(1.0 - dist / max(uPointRange[i], 0.001), 0.0, 1.0);
        light += uPointColor[i] * fall * fall * max(dot(n, d / max(dist, 0.0001)), 0.0);
    }

    vec3 h = normalize(toLight + toEye);
    float specular = ndl > 0.0 ? pow(max(dot(n, h), 0.0), mix(8.0, 96.0, _Glossiness)) * _Glossiness * shadow : 0.0;
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.12;

    vec3 color = albedo.rgb * light + uLightColor * specular + uAmbientSky * rim + _EmissionColor.rgb;
    float fog = clamp((length(vWorldPos - uCameraPos) - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, fog * uFogParams.z);
    fragColor = vec4(color, albedo.a);
}
#endif
