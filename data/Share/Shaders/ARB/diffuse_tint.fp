!!ARBfp1.0
# Diffuse map tinted by the material colour in local parameter 0.
PARAM tint = program.local[0];
TEMP texel;
TEX texel, fragment.texcoord[0], texture[0], 2D;
MUL texel, texel, fragment.color;
MUL result.color, texel, tint;
END
