!!ARBfp1.0
# Diffuse map: the texel of unit 0 modulated by the vertex colour.
TEMP texel;
TEX texel, fragment.texcoord[0], texture[0], 2D;
MUL result.color, texel, fragment.color;
END
