!!ARBfp1.0
# Diffuse map on unit 0 lit by the lightmap on unit 1 (set 1).
TEMP surface, light;
TEX surface, fragment.texcoord[0], texture[0], 2D;
TEX light, fragment.texcoord[1], texture[1], 2D;
MUL surface.rgb, surface, light;
MUL result.color, surface, fragment.color;
END
