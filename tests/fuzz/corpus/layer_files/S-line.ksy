S<?xml version="1.0" encoding="UTF-8"?>
<root>
  <Doc>
    <FeatureType>LineString</FeatureType>
    <Symbology clsid="{FE5B0761-95D9-420E-B47B-A9DA2E2704AA}" version="1.0.0.0" label="">
      <Symbol clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="11822120" width="1" style="0" />
    </Symbology>
  </Doc>
</root>
