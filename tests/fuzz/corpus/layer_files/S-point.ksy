S<?xml version="1.0" encoding="UTF-8"?>
<root>
  <Doc>
    <FeatureType>Point</FeatureType>
    <Symbology clsid="{FE5B0761-95D9-420E-B47B-A9DA2E2704AA}" version="1.0.0.0" label="">
      <Symbol clsid="{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}" version="1.0.0.0" color="1973940" size="5" angle="0" style="0" outlineColor="none" outlineWidth="0.4" />
    </Symbology>
  </Doc>
</root>
